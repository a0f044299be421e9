// Every text the editor shows on its status line or the overview's bar fits
// there, and a warning is drawn red: the fixed texts of the table, the
// widest text a stamp gives and every palette label.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/support.h"
#include "ui/ui.h"

static const SDL_Color GREY_INK = {200, 200, 200, 0};
static const SDL_Color RED_INK = {250, 50, 50, 0};
static const SDL_Color STATUS_BOX = {16, 16, 16, 0};

class StatusTexts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OpenTestScreen();
        ResetEditorState();
        FillMenus();
    }
};

// The status line shows the whole text in its colour.
static void ExpectShownWhole(const char *text, int red)
{
    EXPECT_LE(strlen(text), (size_t)STATUS_CHARS) << '"' << text << "\" is cut";
    DrawMsg(text);
    EXPECT_TRUE(
        ScreenShowsText(STATUS_X + 1, BAR_Y + 1, text, red ? RED_INK : GREY_INK, STATUS_BOX))
        << '"' << text << "\" is not drawn whole in " << (red ? "red" : "grey");
}

TEST_F(StatusTexts, EveryFixedTextFitsWhereItIsShown)
{
    for (int i = 0; i < SHOWN_TEXT_COUNT; i++)
    {
        const ShownText &row = SHOWN_TEXTS[i];
        size_t length = strlen(row.Text);
        ASSERT_GT(length, 0u) << "row " << i;
        EXPECT_LE(length, (size_t)row.Room) << '"' << row.Text << "\" is cut where it is shown";
        if (row.Room == STATUS_CHARS)
        {
            ExpectShownWhole(row.Text, row.Red || row.Text[length - 1] == '!');
        }
    }
}

TEST_F(StatusTexts, TextsMadeAsTheyAreShownFitToo)
{
    // A stamp of the whole board gives the widest size.
    Stamp.W = BOARD_W;
    Stamp.H = BOARD_H;
    ShowBrushStatus();
    char widest[16];
    FormatText(widest, sizeof widest, "Stamp %dx%d", BOARD_W, BOARD_H);
    EXPECT_TRUE(ScreenShowsText(STATUS_X + 1, BAR_Y + 1, widest, GREY_INK, STATUS_BOX));
    EXPECT_LE(strlen(widest), (size_t)STATUS_CHARS);
    ResetStamps();

    // The pointer over a palette entry shows its label.
    for (const MenuRec *menu : {&M_Fg, &M_Bg})
    {
        for (int i = 0; i < menu->Count; i++)
        {
            ExpectShownWhole(menu->Items[i].Label, 0);
        }
    }
}
