// How the cores are shared between frames and the filters' own threads.
//
// Frames side by side use the cores best when there are many frames: each worker's filters
// then run on their caller's thread. One frame (a picture, a preview) has only the filters'
// bands of rows to share, so each instance gets the cores the frame workers leave it. The
// plug-ins learn their share through FILTERS_THREADS, as any host's user would tell them.
#pragma once

namespace filterhost {

/// The threads each filter instance may use when `frameWorkers` frames run at once on
/// `processors` processors: the processors left to one worker, at least one.
int FilterThreadShare(int frameWorkers, int processors) noexcept;

/// Gives the plug-ins loaded from now on their share for `frameWorkers` workers, unless the
/// user set FILTERS_THREADS. A plug-in reads it once, at its first frame.
void ShareCoresWithFilters(int frameWorkers);

}  // namespace filterhost
