#pragma once
// For start-up measurements: when QV_FIRST_FRAME_LOG names a file, the moment the first frame has
// been painted (a window painted and no paint left in the queue, so every window of that frame is
// in it) is appended to it as nanoseconds of the performance counter. Header-only: the bare
// window of the cold-start benchmark notes its frame the same way without linking the toolkit it
// is measured against.
#include <cstdio>

// The system's header itself rather than Win32Api.h, which takes away the names (WM_PAINT and the
// like) that the bare window writes as the system has them; set up as Win32Api.h sets it up.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace win32 {

// Called by a message loop before it waits; `painted` tells whether any window has been painted.
inline void NoteFirstFrameOnce(bool painted) {
  static bool noted = false;
  if (noted || !painted || (HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT)) return;
  noted = true;
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"QV_FIRST_FRAME_LOG", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  LARGE_INTEGER now{}, frequency{};
  ::QueryPerformanceCounter(&now);
  ::QueryPerformanceFrequency(&frequency);
  const long long ns = static_cast<long long>(static_cast<double>(now.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart));
  if (std::FILE* f = ::_wfopen(path, L"a")) {
    std::fprintf(f, "%lld\n", ns);
    std::fclose(f);
  }
}

}  // namespace win32
