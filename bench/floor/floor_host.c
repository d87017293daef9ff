/* The bridge bench's floor host: answers each native-messaging frame with
   the same frame, in one write, so a round trip to it is the browser's and
   a minimal extension's share alone. */
#include <stdint.h>
#include <string.h>
#include <unistd.h>

enum { kMaxBody = 1 << 20 };

static int read_all(unsigned char *into, size_t count) {
  while (count > 0) {
    ssize_t got = read(STDIN_FILENO, into, count);
    if (got <= 0) return 0;
    into += got;
    count -= (size_t)got;
  }
  return 1;
}

static int write_all(const unsigned char *from, size_t count) {
  while (count > 0) {
    ssize_t put = write(STDOUT_FILENO, from, count);
    if (put <= 0) return 0;
    from += put;
    count -= (size_t)put;
  }
  return 1;
}

int main(void) {
  static unsigned char frame[4 + kMaxBody];
  for (;;) {
    uint32_t length;
    if (!read_all(frame, 4)) return 0;
    memcpy(&length, frame, 4); /* the host's byte order, as the browser writes it */
    if (length > kMaxBody || !read_all(frame + 4, length)) return 1;
    if (!write_all(frame, 4 + (size_t)length)) return 1;
  }
}
