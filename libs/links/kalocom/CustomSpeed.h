// Baud rates that termios has no name for (250000, 256000, ...), set and read through the
// kernel's termios2 interface. Kept apart from the termios units: the two interfaces declare the
// same structures.
#pragma once

#include <cstdint>

// Sets both directions of the open terminal to exactly baud; false when the device refused.
bool SetCustomSpeed(int fd, int32_t baud);
// The output speed of the open terminal in baud; 0 when it cannot be read.
int32_t ReadCustomSpeed(int fd);
