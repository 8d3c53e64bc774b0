// The console intake and the session's folder and notes file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "temp_folder.h"
#include "ofFileUtils.h"
#include "ofSessionIntake.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

namespace {

struct Answers {
  std::string notes = "unset", name = "unset";
  int item = 0;
  std::string console;
};

Answers ask(const std::string& typed, const std::string& prompt = "\nNumero de set: ",
            int zeroItem = 4, const ofSessionFileNames& files = {}) {
  Answers a;
  std::istringstream in(typed);
  std::ostringstream out;
  ofAskSessionQuestions(in, out, prompt, zeroItem, a.notes, a.name, a.item, files);
  a.console = out.str();
  return a;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

}  // namespace

TEST(SessionQuestions, PromptsAreWrittenByteForByte) {
  Answers a = ask("Ana, F, 34, dessin\nEssai07\n3\n");
  EXPECT_EQ(a.console,
            "\nNotes preliminaires (Nom, S, Age, Activite): \n"
            "\nNom de fichier: "
            "\nNumero de set: "
            "\nStarting...");
  EXPECT_EQ(std::string("\nNotes preliminaires (Nom, S, Age, Activite): \n").size(), 47u);

  Answers video = ask("n\nv\n0\n", "\nNumero de video: ", 1);
  EXPECT_NE(video.console.find("\nNom de fichier: \nNumero de video: \nStarting..."),
            std::string::npos);
  EXPECT_EQ(video.item, 1);
}

TEST(SessionQuestions, AnswersAreExtractedLikeStreamReads) {
  struct Case {
    const char* typed;
    const char* notes;
    const char* name;
    int item;
  };
  const Case cases[] = {
      {"Ana, F, 34, dessin\nEssai07\n3\n", "Ana, F, 34, dessin", "essai07", 3},
      {"  two  blanks  \nX\n1\n", "  two  blanks  ", "x", 1},
      {"\nEssai Deux\n7\n", "", "essai", 4},  // the second word fails as a number
      {"n\nEssai 12\n", "n", "essai", 12},
      {"n\n\n\n   Bob\n\n 5\n", "n", "bob", 5},  // empty lines do not end a question
      {"n\nA\n0\n", "n", "a", 4},
      {"n\nA\nabc\n", "n", "a", 4},
      {"n\nA\n-2\n", "n", "a", -2},
      {"n\nA\n3 4\n", "n", "a", 3},
      {"n\nA\n+8\n", "n", "a", 8},
      {"n\nA\n", "n", "a", 4},  // input ends before the number
      {"", "", "", 4},          // closed input
      {"only notes", "only notes", "", 4},
      {"n\nESSAI.Un\n2\n", "n", "essai.un", 2},  // a dot inside a name is fine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Answers a = ask(c.typed);
    EXPECT_EQ(a.notes, c.notes);
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.item, c.item);
    EXPECT_EQ(count(a.console, "\nNom de fichier: "), 1);
  }
}

TEST(SessionQuestions, NamesLeadingOutOfTheSessionFolderAreAskedAgain) {
  struct Case {
    const char* typed;
    const char* name;
    int item;
    int asked;
  };
  const Case cases[] = {
      {"n\n../up 9\nok 5\n", "ok", 5, 2},  // the rest of a refused line is dropped
      {"n\n..\n.\nok\n6\n", "ok", 6, 3},
      {"n\na/b\n/\nC\n2\n", "c", 2, 3},
      {"n\nA\\B 2\n", "a\\b", 2, 1},  // "\" is no separator here
      {"n\n\\..\\ 3\n", "\\..\\", 3, 1},
      {"n\n/tmp/x\n", "", 4, 2},  // closed input after a refusal: as for closed input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Answers a = ask(c.typed);
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.item, c.item);
    EXPECT_EQ(count(a.console, "\nNom de fichier: "), c.asked);
    EXPECT_EQ(count(a.console, "\nNom refuse: "), c.asked - 1);
  }
  EXPECT_NE(ask("n\n../up\nok\n").console.find("\"../up\""), std::string::npos);
}

// Creating a file: 0 when it could be made, else the errno.
int createError(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// The longest name the intake lets through gives files the file system
// takes; one byte more would give a file name it refuses, and is asked again.
TEST(SessionNameLength, NamesTooLongForTheFilesAreAskedAgain) {
  TempFolder root;
  ofSessionFileNames files{root.path(), {"notes_*.txt", "*_screenshot-19_trace.jpg"}};
  size_t nameMax = static_cast<size_t>(pathconf(root.path().c_str(), _PC_NAME_MAX));
  std::string fits(nameMax - 24, 'a');
  std::string over = fits + "b";

  ASSERT_TRUE(fs::create_directory(root / fits));
  EXPECT_EQ(createError(root / fits + "/" + fits + "_screenshot-19_trace.jpg"), 0);
  EXPECT_EQ(createError(root / fits + "/notes_" + fits + ".txt"), 0);
  EXPECT_EQ(createError(root / fits + "/" + over + "_screenshot-19_trace.jpg"), ENAMETOOLONG);

  struct Case {
    std::string typed, name;
    int item, refused;
  };
  std::string accents;  // two bytes a letter: counted in bytes
  while (accents.size() <= fits.size()) accents += "\xc3\xa9";
  const Case cases[] = {
      {"n\n" + over + " 3\n" + fits + "\n2\n", fits, 2, 1},  // the rest of the line is dropped
      {"n\n" + std::string(over.size(), 'A') + "\nok\n5\n", "ok", 5, 1},
      {"n\n" + accents + "\nok\n1\n", "ok", 1, 1},
      {"n\n" + over + "\n", "", 4, 1},  // closed input after a refusal: as for closed input
      {"n\n" + std::string(400, 'z') + "\n../x\nok\n1\n", "ok", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    Answers a = ask(c.typed, "\nNumero de set: ", 4, files);
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.item, c.item);
    EXPECT_EQ(count(a.console, "\nNom refuse: "), c.refused);
  }
  // One line that says which file would be too long, and by how much.
  EXPECT_NE(ask("n\n" + over + "\nok\n1\n", "\nNumero de set: ", 4, files)
                .console.find("\nNom refuse: trop long (" + std::to_string(over.size()) +
                              " octets): le fichier <nom>_screenshot-19_trace.jpg en aurait " +
                              std::to_string(nameMax + 1) + ", le systeme de fichiers en permet " +
                              std::to_string(nameMax) + ".\nNom de fichier: "),
            std::string::npos);
}

// A writer's own limit on the whole path (the movie recorder's) counts from
// the output folder through the session folder to the longest file.
TEST(SessionNameLength, PathLimitOfTheWriterCountsTheWholePath) {
  TempFolder root;
  ofSessionFileNames files{root.path(), {"notes_*.txt", "*_savedmovie-3.mov"}, 254};
  // root + name + "/" + name + "_savedmovie-3.mov"
  size_t longest = (254 - root.path().size() - 1 - 17) / 2;
  std::string fits(longest, 'v');
  EXPECT_EQ(ofSessionNameTooLong(fits, files), "");
  std::string refused = ofSessionNameTooLong(fits + "w", files);
  EXPECT_NE(refused.find("le chemin du fichier <nom>_savedmovie-3.mov en aurait"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find("l'enregistrement en permet 254"), std::string::npos) << refused;
  Answers a = ask("n\n" + fits + "w\n" + fits + "\n2\n", "\nNumero de video: ", 1, files);
  EXPECT_EQ(a.name, fits);
  EXPECT_EQ(count(a.console, "\nNom refuse: "), 1);
}

class SessionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ofSetDataPathRoot(data.path());
    fs::create_directory(data.path() + "screens");
    outputRoot = data.path() + "screens/";
  }
  void TearDown() override { ofSetDataPathRoot(""); }

  std::string notesOf(const std::string& name) {
    return data.path() + "screens/" + name + "/notes_" + name + ".txt";
  }

  TempFolder data;
  std::string outputRoot;
};

TEST_F(SessionFiles, NotesFileHoldsExactlyTheTypedBytes) {
  ofCreateSessionFolder(outputRoot, "essai07");
  ofWriteSessionNotes("screens", "essai07", "Ana, F, 34, dessin");
  EXPECT_TRUE(fs::is_directory(outputRoot + "essai07"));
  EXPECT_EQ(readFile(notesOf("essai07")), "Ana, F, 34, dessin");

  ofCreateSessionFolder(outputRoot, "vide");
  ofWriteSessionNotes("screens", "vide", "");
  EXPECT_TRUE(fs::exists(notesOf("vide")));
  EXPECT_EQ(readFile(notesOf("vide")), "");
}

TEST_F(SessionFiles, SecondSessionUnderTheSameNameReplacesTheNotes) {
  ofCreateSessionFolder(outputRoot, "essai");
  ofWriteSessionNotes("screens", "essai", "a much longer first line of notes");
  writeFile(outputRoot + "essai/essai_screenshot-1_full.jpg", "kept");

  testing::internal::CaptureStderr();
  ofCreateSessionFolder(outputRoot, "essai");
  std::string log = testing::internal::GetCapturedStderr();
  ofWriteSessionNotes("screens", "essai", "short");

  EXPECT_NE(log.find("[warning]"), std::string::npos) << log;
  EXPECT_EQ(readFile(notesOf("essai")), "short");
  EXPECT_EQ(readFile(outputRoot + "essai/essai_screenshot-1_full.jpg"), "kept");
}

TEST_F(SessionFiles, ClosedInputWritesTheNotesIntoTheOutputFolderItself) {
  testing::internal::CaptureStderr();
  ofCreateSessionFolder(outputRoot, "");
  std::string log = testing::internal::GetCapturedStderr();
  ofWriteSessionNotes("screens", "", "");
  EXPECT_NE(log.find("already exists"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(data.path() + "screens/notes_.txt"));
}

TEST_F(SessionFiles, MissingFoldersAreLoggedAndNothingIsWritten) {
  // outputRoot points somewhere else: the folder is made there, while the
  // notes are looked for below this data folder, where no session folder is.
  TempFolder elsewhere;
  fs::create_directory(elsewhere.path() + "screens");
  testing::internal::CaptureStderr();
  ofCreateSessionFolder(elsewhere.path() + "screens/", "loin");
  ofWriteSessionNotes("screens", "loin", "notes");
  ofCreateSessionFolder(elsewhere.path() + "absent/", "loin");  // parent missing
  std::string log = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(fs::is_directory(elsewhere.path() + "screens/loin"));
  EXPECT_FALSE(fs::exists(elsewhere.path() + "absent"));
  EXPECT_FALSE(fs::exists(notesOf("loin")));
  EXPECT_GE(count(log, "[error]"), 2) << log;
}
