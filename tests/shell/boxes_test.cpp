// The application title, the standard error box and the settings box.
#include "recording_boxes.h"
#include "row_name.h"
#include "runtime/io_error.h"
#include "settings/settings.h"
#include "shell/app_title.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace fifteen {
namespace {

struct TitleCase {
    const char* what;
    const char* path;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.what;
}

class ApplicationTitleOfAPath : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleOfAPath, IsTheProgramNameCutAtItsFirstDotWithTheRestInLowerCase) {
    EXPECT_EQ(ApplicationTitle(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ApplicationTitleOfAPath,
    testing::Values(TitleCase{"installed", "/usr/libexec/fifteen/fifteen", "fifteen"},
                    TitleCase{"upper case with an extension", "/opt/games/FIFTEEN.EXE", "Fifteen"},
                    TitleCase{"two dots", "fifteen.v2.bin", "fifteen"},
                    TitleCase{"Cyrillic", "/home/me/ПЯТНАШКИ", "Пятнашки"},
                    TitleCase{"a hidden file", "/tmp/.hidden", ""}),
    test::RowNameFromWhat());

struct BoxTextCase {
    const char* what;
    std::string message;
    std::string text;
};

void PrintTo(const BoxTextCase& c, std::ostream* out) {
    *out << c.what;
}

class ErrorBoxTextOfAMessage : public testing::TestWithParam<BoxTextCase> {};

TEST_P(ErrorBoxTextOfAMessage, AppendsAFullStopAfterACharacterAboveIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextOfAMessage,
    testing::Values(BoxTextCase{"a letter", "File not found", "File not found."},
                    BoxTextCase{"a full stop", "x.", "x."},
                    BoxTextCase{"a digit", "I/O error 104", "I/O error 104."},
                    BoxTextCase{"an exclamation mark, below the full stop", "Stop!", "Stop!"},
                    BoxTextCase{"a slash, just above it", "a/", "a/."},
                    BoxTextCase{"Cyrillic", "Ошибка", "Ошибка."},
                    BoxTextCase{"an empty message", "", ""}),
    test::RowNameFromWhat());

TEST(Guard, ShowsAnEscapingErrorOnceAndGoesOn) {
    test::RecordingBoxes boxes;
    int after = 0;
    RunGuarded(boxes, [] { throw EInOutError(io_code::FileNotFound); });
    // The second call shows that the guard returned normally after the error, and that an action
    // that doesn't throw adds no box.
    RunGuarded(boxes, [&] { ++after; });
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"File not found."});
    EXPECT_EQ(after, 1);
}

TEST(Guard, LetsNothingEscapeNotEvenAnExceptionWithoutAMessage) {
    test::RecordingBoxes boxes;
    // Neither an int nor a string derives from std::exception, so a handler for that class alone
    // would let both through.
    EXPECT_NO_THROW(RunGuarded(boxes, [] { throw 42; }));
    EXPECT_NO_THROW(RunGuarded(boxes, [] { throw std::string("not an exception class"); }));
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Unknown error.", "Unknown error."}));
}

struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::Question;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    QString okDescription; // what a screen reader finds on OK
    QWindow* transientParent = nullptr;
};

// Closes the next modal box with OK once it is up, and says what it showed.
SeenBox CloseNextBoxWithOk(std::function<void()> show) {
    SeenBox seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        timer.stop();
        seen = {box->icon(),
                box->windowTitle(),
                box->text(),
                box->standardButtons(),
                box->isModal(),
                box->button(QMessageBox::Ok)->accessibleDescription(),
                box->windowHandle()->transientParent()};
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(10);
    show();
    return seen;
}

TEST(MessageBoxes, TheErrorBoxHasTheStopIconTheTitleAndOneOk) {
    MessageBoxes boxes;
    const SeenBox seen = CloseNextBoxWithOk(
        [&] { RunGuarded(boxes, [] { throw EInOutError(io_code::FileNotFound); }); });
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.caption, ApplicationTitle());
    EXPECT_EQ(seen.text, "File not found.");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.okDescription, "File not found.");
}

TEST(MessageBoxes, TheSettingsBoxHasNoIcon) {
    MessageBoxes boxes;
    const SeenBox seen = CloseNextBoxWithOk([&] { boxes.ShowSettingsError(); });
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.caption, ApplicationTitle());
    EXPECT_EQ(seen.text, QString::fromUtf8(SettingsErrorText));
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.okDescription, QString::fromUtf8(SettingsErrorText));
}

// Transient for the game's window while it is up, so that a compositor puts
// the box over it; before the window shows, a box belongs to nothing.
TEST(MessageBoxes, ABoxBelongsToTheGamesWindowWhileItIsUp) {
    MessageBoxes boxes;
    QWidget window;
    boxes.SetOwner(&window);
    EXPECT_EQ(CloseNextBoxWithOk([&] { boxes.ShowSettingsError(); }).transientParent, nullptr);
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(CloseNextBoxWithOk([&] { boxes.ShowError("x"); }).transientParent,
              window.windowHandle());
}

} // namespace
} // namespace fifteen
