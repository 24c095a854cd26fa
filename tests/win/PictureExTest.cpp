// Tests of the animated picture: the busy animation loads from the resources, its frames follow
// each other in time, and Stop holds the frame.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "Quillon/res/resource.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/WinApp.h"
#include "kits/PictureEx.h"
#include "win/support/WinTestHarness.h"

namespace {

class PictureExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Create(IDD_ABOUTBOX, nullptr));
        m_host.ShowWindow(SW_SHOW);
        RECT area = {5, 5, 65, 65};
        ASSERT_TRUE(m_picture.Create(L"", WS_CHILD | WS_VISIBLE, area, &m_host, 1031));
    }
    void TearDown() override
    {
        m_picture.DestroyWindow();
        m_host.DestroyWindow();
    }

    CDialog m_host{IDD_ABOUTBOX};
    CPictureEx m_picture;
};

TEST_F(PictureExTest, TheBusyAnimationLoadsWithItsFramesAndDelays)
{
    EXPECT_FALSE(m_picture.Load(AfxGetInstanceHandle(), MAKEINTRESOURCEW(4711), L"GIF"));
    EXPECT_FALSE(m_picture.Start());
    ASSERT_TRUE(m_picture.Load(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_BUSY_GIF), L"GIF"));
    EXPECT_EQ(m_picture.GetImageSize().cx, 48);
    EXPECT_EQ(m_picture.GetImageSize().cy, 48);
    ASSERT_EQ(m_picture.GetFrameCount(), 12u);
    for (UINT frame = 0; frame < m_picture.GetFrameCount(); ++frame) {
        EXPECT_EQ(m_picture.GetFrameDelay(frame), 80u) << "frame " << frame;
    }
    EXPECT_EQ(m_picture.GetLoopCount(), 0u);
    EXPECT_EQ(m_picture.GetCurrentFrame(), 0u);
    EXPECT_FALSE(m_picture.IsPlaying());
}

TEST_F(PictureExTest, FramesAdvanceInTimeUntilStopped)
{
    ASSERT_TRUE(m_picture.Load(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_BUSY_GIF), L"GIF"));
    ASSERT_TRUE(m_picture.Start());
    std::set<UINT> seen;
    // Round the whole loop and back to the start.
    EXPECT_TRUE(PumpUntil([&] {
        seen.insert(m_picture.GetCurrentFrame());
        return seen.size() == m_picture.GetFrameCount() && m_picture.GetCurrentFrame() == 0;
    }));
    EXPECT_TRUE(m_picture.IsPlaying());

    m_picture.Stop();
    EXPECT_FALSE(m_picture.IsPlaying());
    UINT held = m_picture.GetCurrentFrame();
    PumpFor(4 * 80);
    EXPECT_EQ(m_picture.GetCurrentFrame(), held);

    // Hidden and shown again, it plays on from where it stood.
    m_picture.ShowWindow(SW_HIDE);
    m_picture.ShowWindow(SW_SHOW);
    ASSERT_TRUE(m_picture.Start());
    EXPECT_TRUE(PumpUntil([&] { return m_picture.GetCurrentFrame() != held; }));
}

} // namespace
