// The texts the program composes itself, in the language of g_englishUi (services/shell_settings.h):
// English when it is non-zero, Japanese otherwise. Each returns a constant string (CP932).
// The English state texts are padded with blanks to six characters for tables.
#pragma once

#include "services/shell_settings.h"  // g_englishUi

const char* TextDiaChangedSave();  // format: the file or object name
const char* TextQuit();
const char* TextQuitTitle();
const char* TextOpenMap();
const char* TextOpenDia();
const char* TextOpenTitle();
const char* TextSusp();
const char* TextWait();
const char* TextSignal();
const char* TextRoute();
const char* TextElec();
const char* TextNoticeWait();
const char* TextInBell();
const char* TextClose();
const char* TextAccel();
const char* TextRun();
const char* TextDecel();
const char* TextNormal();
const char* TextInSusp();
const char* TextNotice();
const char* TextManual();
const char* TextDepart();
const char* TextDepartEarly();
const char* TextDepartLate();
const char* TextDe();
const char* TextDeOperational();
const char* TextAr();
const char* TextOnTime();
const char* TextDelay();
const char* TextEarly();
const char* TextNum();
const char* TextPosi();
const char* TextDia();
const char* TextDist();
const char* TextState();
const char* TextTurnState();
