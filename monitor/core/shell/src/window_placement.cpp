/*
 * Keeps the window's place and the recent file paths in the application profile, and works out
 * where the window stands at the start. ComputeStartPlacement takes the first source that applies:
 * a complete geometry from the input, then a default widening if no usable size is stored, then
 * the stored place, and last the stored size alone. The read and write functions must use the same
 * key for the same field, or a value is lost between runs.
 */
#include "shell/window_placement.h"

#include <algorithm>

namespace {

constexpr int kFirstStartWidth = 863;
constexpr int kEdgeMargin = 80;

// A stored corner too close to the far screen edge would leave the window
// out of reach.
int reachable(int position, int screenEnd)
{
    // With a screen ending at 1920, position 1840 leaves 80 and stays, while 1841 leaves 79 and
    // becomes 0. Only the far edge is tested; a negative position passes unchanged.
    return screenEnd - position < kEdgeMargin ? 0 : position;
}

}  // namespace

StoredPlacement ReadStoredPlacement(const AppProfile& profile)
{
    StoredPlacement placement;
    placement.width = profile.GetProfileInt("", "w", -1);
    placement.height = profile.GetProfileInt("", "h", -1);
    placement.flags = profile.GetProfileInt("", "f", 2);
    placement.top = profile.GetProfileInt("", "y", -1);
    placement.left = profile.GetProfileInt("", "x", -1);
    return placement;
}

bool WriteStoredPlacement(const AppProfile& profile, const StoredPlacement& placement)
{
    // The results are joined with &=, which does not short-circuit, so a failed write still lets
    // the later values be written and only turns the result false.
    bool written = profile.WriteProfileInt("", "w", placement.width);
    written &= profile.WriteProfileInt("", "h", placement.height);
    written &= profile.WriteProfileInt("", "x", placement.left);
    written &= profile.WriteProfileInt("", "y", placement.top);
    written &= profile.WriteProfileInt("", "f", placement.flags);
    return written;
}

RecentPaths ReadRecentPaths(const AppProfile& profile)
{
    RecentPaths paths;
    paths.profileName = profile.GetProfileString(kRecentPathsSection, "ProfileName");
    paths.profilePath = profile.GetProfileString(kRecentPathsSection, "ProfilePath");
    paths.sendlistName = profile.GetProfileString(kRecentPathsSection, "SendlistName");
    paths.sendlistPath = profile.GetProfileString(kRecentPathsSection, "SendlistPath");
    paths.logPath = profile.GetProfileString(kRecentPathsSection, "LogPath");
    return paths;
}

bool WriteRecentPaths(const AppProfile& profile, const RecentPaths& paths)
{
    bool written = profile.WriteProfileString(kRecentPathsSection, "ProfileName", paths.profileName);
    written &= profile.WriteProfileString(kRecentPathsSection, "ProfilePath", paths.profilePath);
    written &= profile.WriteProfileString(kRecentPathsSection, "SendlistName", paths.sendlistName);
    written &= profile.WriteProfileString(kRecentPathsSection, "SendlistPath", paths.sendlistPath);
    written &= profile.WriteProfileString(kRecentPathsSection, "LogPath", paths.logPath);
    return written;
}

StartPlacement ComputeStartPlacement(const StartPlacementInput& input)
{
    StartPlacement result{input.window, false};
    const StoredPlacement& stored = input.stored;
    if (input.geometryComplete) {
        const auto& g = input.geometry;
        // The four values come as top, left, height, width, while QRect wants x, y, width, height:
        // 10 20 300 400 puts a window 400 wide and 300 high at x 20, y 10.
        result.window = QRect(g[1], g[0], g[3], g[2]);
    } else if (stored.width < 1 || stored.height < 1) {
        if (input.primaryScreen.width() > kFirstStartWidth) {
            // Controls that need more than the first width keep their own:
            // the window is never narrowed below what its layout asks for.
            const int width = std::max(kFirstStartWidth, input.window.width());
            // A window 663 wide at x 50 gains 200; half of that would move it to x -50, so on a
            // screen starting at 0 it stands at x 0.
            const int gained = width - input.window.width();
            // A window not yet shown may stand at the screen's left edge:
            // widening it about its centre must not push it off the screen.
            const int left = std::max(input.primaryScreen.left(), input.window.left() - gained / 2);
            result.window = QRect(left, input.window.top(), width, input.window.height());
        }
    } else if (stored.flags & view_flags::kPlacementValid) {
        // The far edges are taken as x() + width() because QRect::right() is one less.
        const QRect screen = input.screenCount >= 2 ? input.virtualScreen : input.primaryScreen;
        const int left = reachable(stored.left, screen.x() + screen.width());
        const int top = reachable(stored.top, screen.y() + screen.height());
        result.window = QRect(left, top, stored.width, stored.height);
        result.maximized = (stored.flags & view_flags::kMaximized) != 0;
    } else {
        // A size without a valid place keeps the corner the window already has.
        result.window.setSize(QSize(stored.width, stored.height));
    }
    return result;
}
