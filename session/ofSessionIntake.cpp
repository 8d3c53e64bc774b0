// The console intake of the session programs.
#include "ofSessionIntake.h"

#include <unistd.h>

#include <climits>
#include <istream>
#include <limits>
#include <ostream>

#include "ofFileUtils.h"
#include "ofUtils.h"

namespace {

// The operator reads the prompts on the console; without a flush they could
// stay in the buffer while the program waits for the answer.
void say(std::ostream& out, const std::string& text) { out << text << std::flush; }

// The longest file name the file system of `folder` takes; the folder itself
// may not exist yet, its nearest existing parent tells.
size_t nameMaxOf(std::string folder) {
  for (;;) {
    long max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (max > 0) return static_cast<size_t>(max);
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    size_t slash = folder.find_last_of('/');
    if (folder.empty() || slash == std::string::npos) return NAME_MAX;
    folder = folder.substr(0, slash + 1);
  }
}

std::string withName(const std::string& pattern, const std::string& name) {
  std::string text = pattern;
  for (size_t at = text.find('*'); at != std::string::npos; at = text.find('*', at + name.size()))
    text.replace(at, 1, name);
  return text;
}

}  // namespace

bool ofIsSafeSessionName(const std::string& name) {
  // "/" is the only separator here: "\" is an ordinary character of a
  // folder name.
  if (name == "." || name == "..") return false;
  return name.find('/') == std::string::npos;
}

std::string ofSessionNameTooLong(const std::string& name, const ofSessionFileNames& files) {
  size_t nameMax = nameMaxOf(files.outputRoot);
  std::string tooLongName, tooLongPath;
  size_t longestName = 0, longestPath = 0;
  for (const std::string& pattern : files.longest) {
    size_t length = withName(pattern, name).size();
    size_t path = files.outputRoot.size() + name.size() + 1 + length;
    // Shown with "<nom>" for the name, which may be very long itself.
    std::string shown = withName(pattern, "<nom>");
    if (length > nameMax && length > longestName) {
      longestName = length;
      tooLongName = "le fichier " + shown + " en aurait " + std::to_string(length) +
                    ", le systeme de fichiers en permet " + std::to_string(nameMax);
    }
    if (files.pathLimit && path > files.pathLimit && path > longestPath) {
      longestPath = path;
      tooLongPath = "le chemin du fichier " + shown + " en aurait " + std::to_string(path) +
                    ", l'enregistrement en permet " + std::to_string(files.pathLimit);
    }
  }
  std::string reason = tooLongName.empty() ? tooLongPath : tooLongName;
  if (reason.empty()) return reason;
  return "trop long (" + std::to_string(name.size()) + " octets): " + reason + ".";
}

void ofAskSessionQuestions(std::istream& in, std::ostream& out, const std::string& itemPrompt,
                           int zeroItem, std::string& notes, std::string& sessionName,
                           int& item, const ofSessionFileNames& files) {
  ofAskSessionQuestions(in, out, itemPrompt, zeroItem, std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max(), notes, sessionName, item, files);
}

void ofAskSessionQuestions(std::istream& in, std::ostream& out, const std::string& itemPrompt,
                           int zeroItem, int firstItem, int lastItem, std::string& notes,
                           std::string& sessionName, int& item,
                           const ofSessionFileNames& files) {
  say(out, "\nNotes preliminaires (Nom, S, Age, Activite): \n");
  notes.clear();
  std::getline(in, notes);

  for (;;) {
    say(out, "\nNom de fichier: ");
    std::string word;
    in >> word;  // nothing read at the end of input: the name stays empty, taken as it is
    sessionName = ofToLower(word);
    std::string tooLong;
    if (!ofIsSafeSessionName(sessionName)) {
      say(out, "\nNom refuse: \"" + word +
                   "\" sortirait du dossier de session (pas de /, ni . ni ..).");
    } else if (!word.empty() && !(tooLong = ofSessionNameTooLong(sessionName, files)).empty()) {
      say(out, "\nNom refuse: " + tooLong);
    } else {
      break;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }

  say(out, itemPrompt);
  int answer = 0;
  if (in >> answer) item = answer;
  if (item == 0) item = zeroItem;
  while (item < firstItem || item > lastItem) {
    say(out, "\nNumero refuse: " + std::to_string(item) + " (de " + std::to_string(firstItem) +
                 " a " + std::to_string(lastItem) + ").");
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    say(out, itemPrompt);
    item = 0;
    if (in >> answer) item = answer;
    if (item == 0) item = zeroItem;
    if (!in) break;  // ended or unreadable input: zeroItem it is
  }

  say(out, "\nStarting...");
}

void ofCreateSessionFolder(const std::string& outputRoot, const std::string& sessionName) {
  ofDirectory::createDirectory(outputRoot + sessionName, true, false);
}

void ofWriteSessionNotes(const std::string& folderWord, const std::string& sessionName,
                         const std::string& notes) {
  std::string path = ofToDataPath(
      folderWord + "/" + sessionName + "/notes_" + sessionName + ".txt", false);
  // Written whole or not at all: no empty file is made ahead of the notes,
  // which a full disk would leave behind.
  ofBuffer buffer;
  buffer.set(notes.c_str(), notes.size());
  ofBufferToFile(path, buffer, false);
}
