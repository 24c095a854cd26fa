// WriteTestImage and AnswerFileDialog.
#include "win/support/TestImages.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

#include "core/support/TestBytes.h"
#include "framework/ui/FileDialog.h"
#include "simdevice/ImageMaker.h"
#include "win/support/TestPrompts.h"

std::wstring WriteTestImage(const std::filesystem::path& path, uint16_t product, int major,
                            int minor, int build, size_t payloadBytes)
{
    ImageMaker maker;
    maker.productType = product;
    maker.versionMajor = static_cast<uint8_t>(major);
    maker.versionMinor = static_cast<uint8_t>(minor);
    maker.versionBuild = static_cast<uint8_t>(build);
    maker.payload =
        testsupport::RandomBytes(payloadBytes, static_cast<uint32_t>(product + payloadBytes));
    const std::wstring file = path.wstring();
    EXPECT_TRUE(WriteImageFile(file.c_str(), maker.Make()));
    return file;
}

void AnswerFileDialog(CTestPrompts& prompts, const std::wstring& path)
{
    prompts.onFileDialog = [path](CFileDialog& dialog) -> INT_PTR {
        EXPECT_GE(dialog.m_ofn.nMaxFile, 2048u);
        wcsncpy(dialog.m_ofn.lpstrFile, path.c_str(), dialog.m_ofn.nMaxFile - 1);
        return IDOK;
    };
}
