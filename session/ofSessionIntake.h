// The console intake that opens a session of the two session programs: a
// notes line, a one-word session name and an item number asked on the
// console, the session folder, and the notes file that keeps the notes line.
//
// A program runs, inside setup:
//   std::string outputRoot = ofToDataPath("screens/", true);
//   ofAskSessionQuestions(std::cin, std::cout, "\nNumero de set: ", 4,
//                         participantNotes, sessionName, setNumber,
//                         {outputRoot, {"notes_*.txt", "*_screenshot-19_trace.jpg"}});
//   ... (its own loading)
//   ofCreateSessionFolder(outputRoot, sessionName);
//   ofWriteSessionNotes("screens", sessionName, participantNotes);
//   startMillis = ofGetElapsedTimeMillis();
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// Where a session's folder goes and the longest names of the files written
// into it, "*" standing for the session name: a name under which one of
// them could not be written is refused at the intake, before the session.
struct ofSessionFileNames {
  std::string outputRoot;            // the folder that receives the session folder
  std::vector<std::string> longest;  // e.g. "notes_*.txt"
  size_t pathLimit = 0;  // a writer's own limit on the whole path in bytes; 0: none
};

// Asks the three questions on out and reads the answers from in:
// - the notes line, whole, without its line break;
// - the session name, one word (leading blanks and empty lines skipped, the
//   rest of its line left for the next question), lower-cased. A name that
//   would lead a path out of the session folder ("/" in it, or "." or
//   ".."; "\" is an ordinary character of a name), or under which a file
//   of `files` would have a longer name than the file system of its folder
//   allows (or a longer path than files.pathLimit), is refused with a line saying why, the rest of its
//   line is dropped and the question is asked again;
// - the item number, a decimal integer; when it is not a number or the
//   input has ended, item keeps its value. An item of 0 becomes zeroItem.
// Then writes "\nStarting...". Closed input leaves notes and name empty.
void ofAskSessionQuestions(std::istream& in, std::ostream& out, const std::string& itemPrompt,
                           int zeroItem, std::string& notes, std::string& sessionName,
                           int& item, const ofSessionFileNames& files = {});

// As above, for a program that has items firstItem..lastItem only: an item
// outside them (after the 0 rule) is refused with a line saying so and the
// item question is asked again; input that ends meanwhile gives zeroItem.
void ofAskSessionQuestions(std::istream& in, std::ostream& out, const std::string& itemPrompt,
                           int zeroItem, int firstItem, int lastItem, std::string& notes,
                           std::string& sessionName, int& item,
                           const ofSessionFileNames& files = {});

// True for a name that stays inside the session folder when used as a path
// part: no "/", and neither "." nor "..". The empty name of closed
// input is let through (it names the output folder itself).
bool ofIsSafeSessionName(const std::string& name);

// Empty when every file of `files` can be written under this session name;
// otherwise the reason, naming the longest file that cannot, for the
// operator's console.
std::string ofSessionNameTooLong(const std::string& name, const ofSessionFileNames& files);

// Makes the session folder outputRoot + sessionName (outputRoot must exist
// and end in "/"); an existing folder is used as it is.
void ofCreateSessionFolder(const std::string& outputRoot, const std::string& sessionName);

// Writes the notes, byte for byte and without a line break, to
// folderWord + "/" + name + "/notes_" + name + ".txt" below the data folder,
// replacing an earlier content. The folder must exist: otherwise the
// toolkit logs its errors and nothing is written.
void ofWriteSessionNotes(const std::string& folderWord, const std::string& sessionName,
                         const std::string& notes);
