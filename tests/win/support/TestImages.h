// Update images for the select-file and flashing page tests, and the file dialog that picks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class CTestPrompts;

// Writes an image of `product` and version with `payloadBytes` of payload (random, seeded by the
// product and the size) at `path`; returns the path. A failed write fails the test.
std::wstring WriteTestImage(const std::filesystem::path& path, uint16_t product, int major,
                            int minor, int build, size_t payloadBytes);
// Has the file dialog answer `path`; its name buffer must hold 2048 characters.
void AnswerFileDialog(CTestPrompts& prompts, const std::wstring& path);
