// Resource identifiers shared by quellmark.rc and the program.
#pragma once

#define QUELLMARK_ICON 1
// The outcome sounds, type WAVE, written by make_sounds.
#define QUELLMARK_SUCCESS_SOUND 2
#define QUELLMARK_ERROR_SOUND 3
