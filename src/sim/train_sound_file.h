// The motor tables of a train file: its "#MOTOR_..." sections, split into section files of the
// temp folder and read back into rows.
//
// The train file is outside input: its section names never make a path. Only the four motor
// table names are written, each to the temp-folder file of that fixed name.
#pragma once

#include <string>
#include <vector>

#include "sim/sound_output.h"

// The temp-folder file of a motor table (program path).
std::string MotorTablePath(MotorTableId id);

// Writes the motor table sections of the train file (CR LF or LF, a UTF-8 byte order mark is
// skipped) to their temp-folder files, after removing the ones an earlier file left. A section
// of any other name is not written; each such name is reported in the message list. False when
// the file cannot be read (reported in a message box to owner).
bool SplitTrainSoundFile(const char* path, void* owner);

// Reads a motor table file into kMotorRows rows: line i fills row i with (first value + 1,
// second, third); rows the file does not reach are zero and lines past the last row are
// ignored. False when the file cannot be opened or closed (reported in a message box).
bool ReadMotorTable(const char* path, std::vector<MotorRow>* rows, void* owner);
