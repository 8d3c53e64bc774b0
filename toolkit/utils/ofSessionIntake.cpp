// The console intake of the session programs.
#include "ofSessionIntake.h"

#include <istream>
#include <limits>
#include <ostream>

#include "ofFileUtils.h"
#include "ofUtils.h"

namespace {

// The operator reads the prompts on the console; without a flush they could
// stay in the buffer while the program waits for the answer.
void say(std::ostream& out, const std::string& text) { out << text << std::flush; }

}  // namespace

// An empty name passes, which lets the name loop end when the input does.
bool ofIsSafeSessionName(const std::string& name) {
  if (name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

void ofAskSessionQuestions(std::istream& in, std::ostream& out, const std::string& itemPrompt,
                           int zeroItem, std::string& notes, std::string& sessionName,
                           int& item) {
  // With the full range of int as limits no number is refused, so the range loop below never runs.
  ofAskSessionQuestions(in, out, itemPrompt, zeroItem, std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max(), notes, sessionName, item);
}

void ofAskSessionQuestions(std::istream& in, std::ostream& out, const std::string& itemPrompt,
                           int zeroItem, int firstItem, int lastItem, std::string& notes,
                           std::string& sessionName, int& item) {
  say(out, "\nNotes preliminaires (Nom, S, Age, Activite): \n");
  // On a stream that has already ended getline leaves its string untouched, so old notes would
  // survive without this.
  notes.clear();
  std::getline(in, notes);

  for (;;) {
    say(out, "\nNom de fichier: ");
    // Reads one word only; the rest of the line stays for the item, so "Anna 3" gives the name
    // "anna" and item 3.
    std::string word;
    in >> word;  // nothing read at the end of input: the name stays empty
    sessionName = ofToLower(word);
    if (ofIsSafeSessionName(sessionName)) break;
    say(out, "\nNom refuse: \"" + word +
                 "\" sortirait du dossier de session (pas de / ni de \\, ni . ni ..).");
    // Drops the rest of the refused line, or its next word would be taken as the new name.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }

  say(out, itemPrompt);
  int answer = 0;
  // A failed read keeps the caller's item; reading into it directly would overwrite it with 0.
  if (in >> answer) item = answer;
  if (item == 0) item = zeroItem;
  while (item < firstItem || item > lastItem) {
    say(out, "\nNumero refuse: " + std::to_string(item) + " (de " + std::to_string(firstItem) +
                 " a " + std::to_string(lastItem) + ").");
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    say(out, itemPrompt);
    // Forgets the refused number: with limits 1 to 5 and zeroItem 1, a 9 followed by the end of
    // input gives 1, not 9.
    item = 0;
    if (in >> answer) item = answer;
    if (item == 0) item = zeroItem;
    if (!in) break;  // ended or unreadable input: zeroItem it is
  }

  say(out, "\nStarting...");
}

// The two parts are joined as they are, so outputRoot must bring its own trailing slash, and its
// folder must already exist.
void ofCreateSessionFolder(const std::string& outputRoot, const std::string& sessionName) {
  ofDirectory::createDirectory(outputRoot + sessionName, true, false);
}

void ofWriteSessionNotes(const std::string& folderWord, const std::string& sessionName,
                         const std::string& notes) {
  // For "out" and "anna" this is out/anna/notes_anna.txt below the data folder; here the slash is
  // added, unlike in ofCreateSessionFolder.
  std::string path = ofToDataPath(
      folderWord + "/" + sessionName + "/notes_" + sessionName + ".txt", false);
  ofFile file(path, ofFile::ReadOnly, false);
  file.create();
  ofBuffer buffer;
  buffer.set(notes.c_str(), notes.size());
  ofBufferToFile(path, buffer, false);
}
