/*
 * Sets and reads arbitrary baud rates through the termios2 ioctls; a set is confirmed by reading
 * the output speed back.
 */
#include "libs/links/kalocom/CustomSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetCustomSpeed(int fd, int32_t baud) {
    if (baud <= 0) return false;
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    // BOTHER in both the output field and the shifted input field makes the kernel take c_ispeed
    // and c_ospeed as given.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = speed_t(baud);
    t.c_ospeed = speed_t(baud);
    if (::ioctl(fd, TCSETS2, &t) != 0) return false;
    // A device that rounds the rate fails the call.
    return ReadCustomSpeed(fd) == baud;
}

int32_t ReadCustomSpeed(int fd) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return 0;
    return int32_t(t.c_ospeed);
}
