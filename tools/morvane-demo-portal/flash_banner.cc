// The game's Flash banner: a small SWF made here with the project's SWF
// writer (no movie file is shipped), served on the game site, and the markup
// that puts it beside the HTML5 game. In the client it plays through the SWF
// runtime the engine gives pages when plug-in content is allowed.

#include "portal.h"
#include "swf_writer.h"

namespace demo {

namespace {

// A dark red stage with a gold bar along its foot and a gold ingot that
// crosses it once a second.
std::string BannerMovie() {
  swf::Movie movie;
  movie.width = kFlashBannerWidth;
  movie.height = kFlashBannerHeight;
  movie.frame_rate = 24;
  movie.background = kFlashBannerStage;
  movie.shapes.push_back({0, kFlashBannerHeight - 16, kFlashBannerWidth, 16, kFlashBannerGold});  // bar
  movie.shapes.push_back({8, 36, 40, 24, kFlashBannerGold});                                       // ingot
  constexpr int kFrames = 24;
  for (int f = 0; f < kFrames; ++f)
    movie.frames.push_back({{1, 1, 0, 0}, {2, 2, f * (kFlashBannerWidth - 56) / (kFrames - 1), 0}});
  return swf::WriteMovie(movie);
}

}  // namespace

std::string FlashBannerHtml(const DemoPortal& portal) {
  return "<embed id='banner' src='" + HtmlEscape(portal.SiteUrl(Site::kGame, kFlashBannerPath)) +
         "' type='application/x-shockwave-flash' width='" + std::to_string(kFlashBannerWidth) + "' height='" +
         std::to_string(kFlashBannerHeight) + "' style='position:absolute;right:12px;top:56px;z-index:2'>";
}

void AddFlashPages(DemoPortal* portal) {
  portal->AddRoute(Site::kGame, kFlashBannerPath, [](const Request&, Response* out) {
    static const std::string movie = BannerMovie();
    out->content_type = "application/x-shockwave-flash";
    out->body = movie;
  });
}

}  // namespace demo
