// Screenshots of windows as PNG files, for windowed tests and the demo.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Encodes 32-bit top-down BGRA pixels (alpha ignored) as a PNG image.
std::vector<uint8_t> EncodePng(const uint8_t* bgra, int width, int height);

// Copies what `window` shows (caption and frame included) and writes it to `path` as PNG.
// BitBlt from the window's DC, because PrintWindow draws no child controls under Wine.
bool SaveWindowPng(HWND window, const wchar_t* path);
