#pragma once
// Bitmap ("bmp", run-length ones included) and icon ("ico") pictures, decoded through the Windows
// Imaging Component (uncompressed 24- and 32-bit bitmap rows are copied without it). The Win32
// backend registers them when it starts; the launcher registers them before its covers' prefetch,
// tools without a backend may call this directly. Registering again does nothing.
void RegisterWin32PictureFormats();
