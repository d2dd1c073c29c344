// The client on a screen of scale 2 and with large text, watched from
// outside: a 3840x2160 X screen at GDK_SCALE=2, and a 1920x1080 one with a
// font resolution of 192 (Xft.dpi, or GDK_DPI_SCALE=2). On each the login
// page reports the size of its viewport (it has a fixed size in CSS pixels);
// screenshots show whether the skin's art is painted from its double-
// resolution twin and how large the skin's text is. A plain GTK label on the
// same screen is the twin of the skin's text: GTK's text scale is the one the
// desktop expects.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "client_harness.h"

namespace {

using test::ClientHarness;
using test::XWindow;

struct DisplayCase {
  const char* name;
  const char* screen;
  const char* gdk_scale;      // GDK_SCALE, or nullptr
  const char* gdk_dpi_scale;  // GDK_DPI_SCALE, or nullptr
  int xft_dpi;                // Xft.dpi in the display's resources, 0 for none
  int scale;                  // device pixels per unit
  double text_scale;          // how much larger text is than at 96 dpi
};

constexpr DisplayCase kCases[] = {
    {"Plain", "1920x1080x24", nullptr, nullptr, 0, 1, 1},
    {"Scale2", "3840x2160x24", "2", nullptr, 0, 2, 1},
    {"XftDpi192", "1920x1080x24", nullptr, nullptr, 192, 1, 2},
    {"GdkDpiScale2", "1920x1080x24", nullptr, "2", 0, 1, 2},
};

// The login page in its place: a fixed 560x460 page that reports its viewport
// and whether it scrolls.
constexpr char kFixedPage[] =
    "<!doctype html><html><body style='margin:0;overflow:auto'>"
    "<div style='width:560px;height:460px;background:#123'></div>"
    "<img style='position:absolute;left:0;top:0;width:1px;height:1px' src='/report?event=login-loaded&detail=1'>"
    "<script>addEventListener('load', () => { const d = document.documentElement;"
    " new Image().src = '/report?event=viewport&detail=' + innerWidth + 'x' + innerHeight + ','"
    " + (d.scrollWidth > innerWidth || d.scrollHeight > innerHeight ? 'scrolls' : 'fits'); });</script>"
    "</body></html>";

std::string Crop(int x, int y, int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

// The height of the bright ink (text) in a part of a picture, in its pixels.
int InkHeight(ClientHarness& client, const std::string& png, const std::string& crop) {
  const std::string box = client.RunTool({"convert", png, "-crop", crop, "+repage", "-colorspace", "gray",
                                          "-threshold", "70%", "-format", "%@", "info:"});
  int w = 0, h = 0, x = 0, y = 0;
  return std::sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) == 4 ? h : 0;
}

// How far apart two same-size pictures are: 0 the same.
double Difference(ClientHarness& client, const std::string& a, const std::string& b) {
  const std::string out = client.dir() + "/difference.txt";
  client.RunTool({"sh", "-c", "compare -metric RMSE '" + a + "' '" + b + "' null: 2>'" + out + "'; true"});
  gchar* text = nullptr;
  if (!g_file_get_contents(out.c_str(), &text, nullptr, nullptr))
    return 1;
  const std::string s = text;
  g_free(text);
  const size_t open = s.find('(');
  return open == std::string::npos ? 1 : std::atof(s.c_str() + open + 1);
}

// The plain GTK twin: a label with the launcher's title in the skin caption's
// font (Noto Sans CJK SC, bold, 14 px at 96 dpi: 10.5 pt) on the same
// display; the height of its ink in device pixels.
int GtkLabelInkHeight(ClientHarness& client, const DisplayCase& row, const std::string& display) {
  const std::string png = client.dir() + "/gtk-label.png";
  const std::string script =
      "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk, GLib\n"
      "w = Gtk.Window(title='gtk-label-twin'); w.set_decorated(False); w.move(0, 0)\n"
      "l = Gtk.Label(); l.set_markup('<span font_desc=\"Noto Sans CJK SC Bold 10.5\" color=\"white\">"
      "Morvane \u00b7 \u58a8\u68b5</span>')\n"
      "w.add(l); w.override_background_color(Gtk.StateFlags.NORMAL, __import__('gi.repository.Gdk', "
      "fromlist=['RGBA']).RGBA(0, 0, 0, 1)); w.show_all()\n"
      "GLib.timeout_add(1500, Gtk.main_quit); Gtk.main()\n";
  std::string env = "DISPLAY=" + display;
  if (row.gdk_scale)
    env += std::string(" GDK_SCALE=") + row.gdk_scale;
  if (row.gdk_dpi_scale)
    env += std::string(" GDK_DPI_SCALE=") + row.gdk_dpi_scale;
  client.RunTool({"sh", "-c",
                  "cd '" + client.dir() + "' && printf '%s' \"$0\" > twin.py && (env " + env +
                      " /usr/bin/python3 twin.py &) && sleep 1 && DISPLAY=" + display + " import -window root '" +
                      png + "'; sleep 1",
                  script});
  return InkHeight(client, png, Crop(0, 0, 300 * row.scale, 60 * row.scale));
}

class Desktop : public testing::TestWithParam<DisplayCase> {};

// The login page shows its fixed size whole (its zoom stays 1 whatever the
// text scale); the skin's text is as much larger as a GTK label's; on a
// screen of scale 2 the launcher's art is its double-resolution twin, pixel
// for pixel, where the 1x art would be blurred.
TEST_P(Desktop, TheLoginPageFitsAndTheSkinFollowsTheScreen) {
  const DisplayCase& row = GetParam();
  test::PrivateDisplay display(row.screen);
  ASSERT_FALSE(display.name().empty());
  ClientHarness client;
  if (row.xft_dpi) {
    int status = -1;
    client.RunTool({"sh", "-c", "echo 'Xft.dpi: " + std::to_string(row.xft_dpi) + "' | DISPLAY=" + display.name() +
                                    " xrdb -merge"},
                   &status);
    ASSERT_EQ(status, 0) << "xrdb";
  }
  client.SetEnv("DISPLAY", display.name());
  g_setenv("DISPLAY", display.name().c_str(), TRUE);
  if (row.gdk_scale)
    client.SetEnv("GDK_SCALE", row.gdk_scale);
  if (row.gdk_dpi_scale)
    client.SetEnv("GDK_DPI_SCALE", row.gdk_dpi_scale);
  client.AddRoute(demo::Site::kPortal, "/game/s/wdAccess/",
                  [](const demo::Request&, demo::Response* out) { out->body = kFixedPage; });
  XWindow launcher, login;
  ASSERT_TRUE(client.StartToLogin(&launcher, &login));
  ASSERT_TRUE(client.WaitForReports("viewport", 1));
  EXPECT_EQ(client.ReportDetail("viewport"), "560x460,fits");
  EXPECT_EQ(launcher.width, 1000 * row.scale);
  EXPECT_EQ(launcher.height, 640 * row.scale);
  EXPECT_EQ(login.width, 560 * row.scale);
  EXPECT_EQ(login.x - launcher.x, 415 * row.scale);
  client.Pump(1000);
  const std::string shot = client.Screenshot("screen");
  client.RunTool({"cp", shot, std::string("hidpi-") + row.name + ".png"});  // kept beside the test for a look

  // The caption's title, "Morvane · 墨梵" (14 px at 96 dpi), against the GTK twin.
  const int s = row.scale;
  const int title = InkHeight(client, shot, Crop(launcher.x, launcher.y, 300 * s, 40 * s));
  const int gtk = GtkLabelInkHeight(client, row, display.name());
  ASSERT_GT(title, 0);
  ASSERT_GT(gtk, 0);
  // At 96 dpi and scale 1 the title's ink is about 14 px high; it grows with
  // the text scale and the screen's scale, as the GTK label's does.
  const double expected = 14.0 * row.text_scale * s;
  EXPECT_NEAR(title, expected, expected * 0.25) << "see " << shot;
  EXPECT_NEAR(static_cast<double>(title) / gtk, 1.0, 0.2)
      << "skin title " << title << " px, GTK label " << gtk << " px";

  if (s == 2) {
    // The moon (centre 330,120, radius 40 in the launcher's art) on the
    // screen against the twin file and against the 1x art scaled up.
    const std::string art = std::string(MORVANE_DIST_DIR) + "/resources/themes/default/cef/images/launcher_bk";
    const std::string moon = Crop(2 * 285, 2 * 75, 180, 180);
    const std::string here = client.dir() + "/moon-screen.png", twin = client.dir() + "/moon-twin.png",
                      blurred = client.dir() + "/moon-1x.png";
    client.RunTool({"convert", shot, "-crop", Crop(launcher.x + 2 * 285, launcher.y + 2 * 75, 180, 180), "+repage",
                    here});
    client.RunTool({"convert", art + "@2x.png", "-crop", moon, "+repage", twin});
    client.RunTool({"convert", art + ".png", "-filter", "triangle", "-resize", "200%", "-crop", moon, "+repage",
                    blurred});
    EXPECT_LT(Difference(client, here, twin), 0.005) << "the screen is not the twin's pixels: " << shot;
    EXPECT_GT(Difference(client, here, blurred), 0.01) << "the screen looks like the 1x art scaled up";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Desktop, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
