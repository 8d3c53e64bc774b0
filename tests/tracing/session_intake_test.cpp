// The console intake and the session's folder and notes file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "temp_folder.h"
#include "ofFileUtils.h"
#include "ofSessionIntake.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

namespace {

// Runs the console questions of a session on string streams and checks the prompts and parsed
// answers, then creates session folders and notes files in a temporary data folder and reads them
// back. The question tests go through ask(), which gathers the answers and the console text in one
// Answers value. Its starting values differ from the answers expected for closed input, so a field
// left unassigned shows up as a failure. The file tests share the SessionFiles fixture, which
// points the data path root at its own folder.
struct Answers {
  std::string notes = "unset", name = "unset";
  int item = 0;
  std::string console;
};

// zeroItem is the item expected when the number typed is 0 or cannot be read; other numbers,
// negative ones included, come back as typed.
Answers ask(const std::string& typed, const std::string& prompt = "\nNumero de set: ",
            int zeroItem = 4) {
  Answers a;
  std::istringstream in(typed);
  std::ostringstream out;
  ofAskSessionQuestions(in, out, prompt, zeroItem, a.notes, a.name, a.item);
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
  // Pins the literal itself: an accented letter in UTF-8 or a lost trailing space would change the
  // 47 bytes.
  EXPECT_EQ(std::string("\nNotes preliminaires (Nom, S, Age, Activite): \n").size(), 47u);

  // A typed 0 becomes 1 here because zeroItem is 1. The prompts stand back to back since the typed
  // text is not echoed to the output stream.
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
    // An empty name from closed input is accepted without asking again; only a refused name
    // repeats the question.
    EXPECT_EQ(count(a.console, "\nNom de fichier: "), 1);
  }
}

// In the first case "../up" is refused and " 9" goes with it; otherwise "9" would be taken as the
// next name instead of "ok".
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
      {"n\na/b\nA\\B\nC\n2\n", "c", 2, 3},
      {"n\n/tmp/x\n", "", 4, 2},  // closed input after a refusal: as for closed input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Answers a = ask(c.typed);
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.item, c.item);
    EXPECT_EQ(count(a.console, "\nNom de fichier: "), c.asked);
    // Each refusal leads to one more name question, so three questions mean two refusals.
    EXPECT_EQ(count(a.console, "\nNom refuse: "), c.asked - 1);
  }
  EXPECT_NE(ask("n\n../up\nok\n").console.find("\"../up\""), std::string::npos);
}

class SessionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ofSetDataPathRoot(data.path());
    fs::create_directory(data.path() + "screens");
    outputRoot = data.path() + "screens/";
  }
  // Runs before the members are destroyed, so the root no longer names this folder when data goes
  // away.
  void TearDown() override { ofSetDataPathRoot(""); }

  std::string notesOf(const std::string& name) {
    return data.path() + "screens/" + name + "/notes_" + name + ".txt";
  }

  TempFolder data;
  // Ends in a slash because the session name is appended directly. It is a full path, whereas
  // ofWriteSessionNotes takes "screens" relative to the data root.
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

  // Capturing starts after the first creation, so the warning can only come from reusing the
  // folder.
  testing::internal::CaptureStderr();
  ofCreateSessionFolder(outputRoot, "essai");
  std::string log = testing::internal::GetCapturedStderr();
  ofWriteSessionNotes("screens", "essai", "short");

  EXPECT_NE(log.find("[warning]"), std::string::npos) << log;
  // The second text is shorter on purpose: leftover bytes of the first would show if the file were
  // not truncated.
  EXPECT_EQ(readFile(notesOf("essai")), "short");
  EXPECT_EQ(readFile(outputRoot + "essai/essai_screenshot-1_full.jpg"), "kept");
}

TEST_F(SessionFiles, ClosedInputWritesTheNotesIntoTheOutputFolderItself) {
  testing::internal::CaptureStderr();
  ofCreateSessionFolder(outputRoot, "");
  std::string log = testing::internal::GetCapturedStderr();
  ofWriteSessionNotes("screens", "", "");
  // With an empty name the session folder is outputRoot itself, which SetUp has already made.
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
  // Only the last folder of the path is created, never a missing parent.
  EXPECT_FALSE(fs::exists(elsewhere.path() + "absent"));
  EXPECT_FALSE(fs::exists(notesOf("loin")));
  EXPECT_GE(count(log, "[error]"), 2) << log;
}
