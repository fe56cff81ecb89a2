// The program data made by this tool: pictures, sounds and the default text files of the
// program folder. Everything is computed with integer arithmetic so that every machine makes
// the same bytes.
#pragma once
#include <string>
#include <vector>

namespace assets {

struct File {
    std::string path;   // relative to the program folder, '/' separators, ASCII
    std::string bytes;
};

void AddPictures(std::vector<File>& out);
void AddSounds(std::vector<File>& out);
void AddTrainSound(std::vector<File>& out);
void AddTexts(std::vector<File>& out);

// Every file, in a fixed order.
std::vector<File> BuildAll();

}  // namespace assets
