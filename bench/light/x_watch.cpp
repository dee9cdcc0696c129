// Two small X measurements the light benchmark needs at millisecond resolution, which polling
// tools (xdotool, xwininfo, import) cannot give:
//
//   x_watch launch DIR PROGRAM [ARGS...]
//       Starts PROGRAM in DIR (its output into DIR/program.log) and waits for its first top-level
//       window of at least 100 x 64 pixels to be mapped. Prints "PID MS WINDOW": the child's pid,
//       the milliseconds from the exec to the map, the window id (MS is -1 after 30 s).
//   x_watch pixel WINDOW X Y CHANGES [TIMEOUT_MS]
//       Prints the wall-clock time (ms since the epoch) of each of the next CHANGES changes of the
//       colour at X,Y of WINDOW, polling every 2 ms.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int LAUNCH_TIMEOUT_MS = 30000;
constexpr int MIN_WIDTH = 100;
constexpr int MIN_HEIGHT = 64;

long long now_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int launch(Display* display, char** argv) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  const long long start = now_ms(CLOCK_MONOTONIC);
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    if (chdir(argv[0]) != 0) _exit(127);
    const int log = open("program.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
      close(log);
    }
    setsid();  // its own group: the benchmark stops it by its pid
    execv(argv[1], argv + 1);
    _exit(127);
  }
  const int fd = ConnectionNumber(display);
  while (now_ms(CLOCK_MONOTONIC) - start < LAUNCH_TIMEOUT_MS) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.override_redirect) continue;
      const long long mapped = now_ms(CLOCK_MONOTONIC);
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, event.xmap.window, &attributes) == 0) continue;
      if (attributes.width < MIN_WIDTH || attributes.height < MIN_HEIGHT) continue;
      std::printf("%d %lld %lu\n", static_cast<int>(child), mapped - start, event.xmap.window);
      return 0;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 50);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::printf("%d -1 0\n", static_cast<int>(child));
      return 1;
    }
  }
  std::printf("%d -1 0\n", static_cast<int>(child));
  return 1;
}

bool pixel_at(Display* display, Window window, int x, int y, unsigned long* value) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  *value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return true;
}

int pixel(Display* display, Window window, int x, int y, int changes, int timeout_ms) {
  unsigned long last = 0;
  if (!pixel_at(display, window, x, y, &last)) return 2;
  const long long start = now_ms(CLOCK_MONOTONIC);
  int seen = 0;
  while (seen < changes && now_ms(CLOCK_MONOTONIC) - start < timeout_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    unsigned long value = 0;
    if (!pixel_at(display, window, x, y, &value)) return 2;
    if (value != last) {
      std::printf("%lld\n", now_ms(CLOCK_REALTIME));
      std::fflush(stdout);
      last = value;
      ++seen;
    }
  }
  return seen == changes ? 0 : 1;
}

int swallow_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_watch: no X display\n");
    return 2;
  }
  XSetErrorHandler(swallow_errors);  // a window may vanish while it is looked at
  if (argc >= 4 && std::strcmp(argv[1], "launch") == 0) return launch(display, argv + 2);
  if (argc >= 6 && std::strcmp(argv[1], "pixel") == 0) {
    return pixel(display, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]),
                 std::atoi(argv[5]), argc >= 7 ? std::atoi(argv[6]) : 120000);
  }
  std::fprintf(stderr,
               "usage: x_watch launch DIR PROGRAM [ARGS...]\n"
               "       x_watch pixel WINDOW X Y CHANGES [TIMEOUT_MS]\n");
  return 2;
}
