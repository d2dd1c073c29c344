// Preloaded into a GTK program under Xvfb, whose one RandR output can carry
// only one monitor: the program's RandR then reports the monitors listed in
// MONITORS_SHIM ("WxH+X+Y,WxH+X+Y,...", the first one primary), each with an
// output of its own that reads as the screen's real output. Without the
// variable the real answers pass through.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Outputs made up for the second and later monitors: base + index.
#define FAKE_OUTPUT_BASE 0x1f000000u

static RROutput real_output = 0;

XRRMonitorInfo* XRRGetMonitors(Display* dpy, Window window, Bool get_active, int* nmonitors) {
  XRRMonitorInfo* (*real)(Display*, Window, Bool, int*) = dlsym(RTLD_NEXT, "XRRGetMonitors");
  XRRMonitorInfo* mine = real(dpy, window, get_active, nmonitors);
  const char* spec = getenv("MONITORS_SHIM");
  if (!spec || !*spec || !mine || *nmonitors < 1 || mine[0].noutput < 1) return mine;
  real_output = mine[0].outputs[0];
  int count = 1;
  for (const char* p = spec; *p; ++p) count += *p == ',';
  // One block, as the library allocates it: the monitors, then their outputs.
  XRRMonitorInfo* fake = calloc(1, count * (sizeof(XRRMonitorInfo) + sizeof(RROutput)));
  RROutput* outputs = (RROutput*)(fake + count);
  int n = 0;
  for (const char* p = spec; n < count && *p;) {
    int w = 0, h = 0, x = 0, y = 0;
    if (sscanf(p, "%dx%d+%d+%d", &w, &h, &x, &y) != 4) break;
    char name[16];
    snprintf(name, sizeof name, "SHIM-%d", n);
    fake[n] = (XRRMonitorInfo){XInternAtom(dpy, name, False), n == 0, True, 1, x, y, w, h,
                               w * 254 / 960, h * 254 / 960, &outputs[n]};
    outputs[n] = n == 0 ? real_output : FAKE_OUTPUT_BASE + n;
    ++n;
    const char* comma = strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  XRRFreeMonitors(mine);
  *nmonitors = n;
  return fake;
}

XRROutputInfo* XRRGetOutputInfo(Display* dpy, XRRScreenResources* resources, RROutput output) {
  XRROutputInfo* (*real)(Display*, XRRScreenResources*, RROutput) = dlsym(RTLD_NEXT, "XRRGetOutputInfo");
  if (real_output && output > FAKE_OUTPUT_BASE && output < FAKE_OUTPUT_BASE + 64) output = real_output;
  return real(dpy, resources, output);
}
