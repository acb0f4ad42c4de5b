#include "accessibility.h"

#include "engine/board.h"
#include "main_window.h"
#include "picture_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace fifteen {

namespace {

// The words the title and the win picture show, and how to start.
constexpr const char* TitleName = "Fifteen: the sliding puzzle";
constexpr const char* TitleDescription = "Esc - exit, r - new game, click to start";
constexpr const char* KeyboardTitleDescription =
    "Press Space to start. Then Tab and the arrow keys go from tile to tile, and Space slides "
    "the tile into the gap. r - new game, Esc - exit";
constexpr const char* WinName = "Congratulations! You solved it!";
constexpr const char* WinDescription = "Press Enter to play on";
constexpr const char* BoardName = "Board";
constexpr const char* GapName = "gap";
constexpr int SlotCount = 16;

struct PictureRole {
    QAccessible::Role role = QAccessible::Graphic;
    QString name;
    QString description;
    QString keyboardDescription; // in the keyboard play, where it differs
    bool tile = false;           // described by its place on the board
};

// Which picture of its window `picture` is; nothing for a picture of no
// game window.
std::optional<PictureRole> RoleOf(const TImage& picture) {
    auto* window = dynamic_cast<TForm1*>(picture.parentWidget());
    if (window == nullptr) return std::nullopt;
    if (&picture == &window->ImageFon2())
        return PictureRole{QAccessible::Button, TitleName, TitleDescription,
                           KeyboardTitleDescription};
    if (&picture == &window->ImageWin())
        return PictureRole{QAccessible::Graphic, WinName, WinDescription, {}};
    if (&picture == &window->ImageFon())
        return PictureRole{QAccessible::Graphic, BoardName, {}, {}};
    for (int k = 1; k <= TileCount; ++k)
        if (&picture == &window->ImageP(k))
            return PictureRole{QAccessible::Button, QString::number(k), {}, {}, true};
    return std::nullopt;
}

QString PlaceOfSlot(int slot) {
    return QString("row %1, column %2").arg((slot - 1) / 4 + 1).arg((slot - 1) % 4 + 1);
}

QString PlaceOf(const TImage& tile) {
    const int slot = SlotOfPosition(tile.Left(), tile.Top());
    if (slot == 0) return {};
    return PlaceOfSlot(slot);
}

// The slot no tile stands on; 0 while a tile stands off the grid.
int GapSlot(TForm1& window) {
    std::array<bool, SlotCount + 1> taken{};
    for (int k = 1; k <= TileCount; ++k) {
        const int slot = SlotOfPosition(window.ImageP(k).Left(), window.ImageP(k).Top());
        if (slot == 0) return 0;
        taken.at(static_cast<std::size_t>(slot)) = true;
    }
    for (int slot = 1; slot <= SlotCount; ++slot)
        if (!taken.at(static_cast<std::size_t>(slot))) return slot;
    return 0;
}

// Whether a shown picture stacked above `lowest` lies over `point` (in the
// window's pixels), so that a click there would reach that one.
bool CoveredAbove(const QWidget& lowest, QPoint point) {
    const QObjectList& stack = lowest.parentWidget()->children();
    for (qsizetype i = stack.indexOf(&lowest) + 1; i < stack.size(); ++i) {
        const auto* above = qobject_cast<const TImage*>(stack.at(i));
        if (above != nullptr && above->Visible() && above->geometry().contains(point)) return true;
    }
    return false;
}

bool Covered(const TImage& picture) {
    return CoveredAbove(picture, picture.geometry().center());
}

// Whether a click could reach the picture and do something.
bool Pressable(const TImage& picture) {
    return picture.Clickable() && picture.isVisible() && !Covered(picture);
}

class PictureInterface final : public QAccessibleWidget {
  public:
    PictureInterface(TImage* picture, PictureRole role)
        : QAccessibleWidget(picture, role.role), role_(std::move(role)) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return role_.name;
        case QAccessible::Description:
            return Description();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!state.invisible && Covered(Picture())) state.offscreen = true;
        return state;
    }

    QStringList actionNames() const override {
        if (!Pressable(Picture())) return {};
        return {pressAction()};
    }
    // The press comes to the end of the queue as a click does: behind a
    // cue that plays, and never inside the screen reader's call, which a
    // box would otherwise hold until it closes.
    void doAction(const QString& action) override {
        if (action != pressAction()) return;
        const TImage* picture = &Picture();
        const std::chrono::milliseconds sameClick(
            QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (picture->ClickedWithin(sameClick)) return;
        QMetaObject::invokeMethod(
            widget(),
            [picture] {
                if (Pressable(*picture)) picture->Click();
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    const TImage& Picture() const { return static_cast<const TImage&>(*widget()); }
    QString Description() const {
        if (role_.tile) return PlaceOf(Picture());
        const auto* window = dynamic_cast<const TForm1*>(widget()->parentWidget());
        if (window != nullptr && window->KeyboardPlay() && !role_.keyboardDescription.isEmpty())
            return role_.keyboardDescription;
        return role_.description;
    }

    PictureRole role_;
};

// Something of the window's that no widget of its own stands for, and that
// holds nothing: a child of the window on the bus, gone with the window.
class WindowPart : public QAccessibleInterface {
  public:
    explicit WindowPart(TForm1* window) : window_(window) {}

    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return window_ ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

  protected:
    QPointer<TForm1> window_;
};

// The gap: where no tile is.
class GapInterface final : public WindowPart {
  public:
    using WindowPart::WindowPart;

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return {};
        const int slot = Slot();
        return slot == 0 ? QString(GapName) : QString(GapName) + ", " + PlaceOfSlot(slot);
    }
    QRect rect() const override {
        const int slot = Slot();
        if (slot == 0) return {};
        return {window_->mapToGlobal(QPoint(LeftOfSlot(slot), TopOfSlot(slot))),
                QSize(TileSize, TileSize)};
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const int slot = Slot();
        if (slot == 0 || !window_->isVisible()) {
            state.invisible = true;
        } else if (CoveredAbove(window_->ImageFon(), QPoint(LeftOfSlot(slot) + TileSize / 2,
                                                            TopOfSlot(slot) + TileSize / 2))) {
            state.offscreen = true;
        }
        return state;
    }

  private:
    int Slot() const { return window_ ? GapSlot(*window_) : 0; }
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt before 6.8 has no announcement event, and a screen reader of its time
// (Orca 43) cannot read a changed name or description from Qt's event. What
// it speaks at once is a notification that shows: so the announcements are a
// notification of the window's, named by the words, that is never seen and
// shows anew for each one.
class AnnouncementInterface final : public WindowPart {
  public:
    using WindowPart::WindowPart;

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? words_ : QString();
    }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }

    void Say(const QString& words) {
        words_ = words;
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

  private:
    QString words_;
};
#endif

bool Showing(QAccessibleInterface& picture) {
    const QAccessible::State state = picture.state();
    return !state.invisible && !state.offscreen;
}

// The window, its children in the order above, and what it last told of
// which of them show.
class WindowInterface final : public QAccessibleWidget {
  public:
    explicit WindowInterface(TForm1* window)
        : QAccessibleWidget(window, QAccessible::Window), gap_(new GapInterface(window)) {
        QAccessible::registerAccessibleInterface(gap_);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        QAccessible::registerAccessibleInterface(announcer_);
#endif
    }
    ~WindowInterface() override {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(gap_));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(announcer_));
#endif
    }
    WindowInterface(const WindowInterface&) = delete;
    WindowInterface& operator=(const WindowInterface&) = delete;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> children = Children();
        if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
        return children.at(static_cast<std::size_t>(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> children = Children();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children.at(i) == child) return static_cast<int>(i);
        return -1;
    }

    // Tells of each child whose showing has changed since it last told;
    // true when the win picture has just come into sight.
    bool TellShowing() {
        bool winCame = false;
        QAccessibleInterface* win = QAccessible::queryAccessibleInterface(&Window().ImageWin());
        for (QAccessibleInterface* child : Children()) {
            if (child->role() == QAccessible::Notification) continue;
            const bool now = Showing(*child);
            auto [told, first] = showing_.try_emplace(child, now);
            if (!first && told->second == now) continue;
            told->second = now;
            if (first) continue;
            QAccessibleEvent event(child, now ? QAccessible::ObjectShow : QAccessible::ObjectHide);
            QAccessible::updateAccessibility(&event);
            if (child == win && now) winCame = true;
        }
        return winCame;
    }
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    void Announce(const QString& words);
#endif

  private:
    TForm1& Window() const;
    std::vector<QAccessibleInterface*> Children() const {
        TForm1& window = Window();
        std::vector<QAccessibleInterface*> children{
            QAccessible::queryAccessibleInterface(&window.ImageFon()), gap_};
        for (int k = 1; k <= TileCount; ++k)
            children.push_back(QAccessible::queryAccessibleInterface(&window.ImageP(k)));
        children.push_back(QAccessible::queryAccessibleInterface(&window.ImageWin()));
        children.push_back(QAccessible::queryAccessibleInterface(&window.ImageFon2()));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        children.push_back(announcer_);
#endif
        return children;
    }

    GapInterface* gap_;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    AnnouncementInterface* announcer_ = new AnnouncementInterface(&Window());
#endif
    std::map<const QAccessibleInterface*, bool> showing_;
};

// Defined out of the class, where clang-format 14 and 19 lay them out alike.
int WindowInterface::childCount() const {
    return static_cast<int>(Children().size());
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
void WindowInterface::Announce(const QString& words) {
    announcer_->Say(words);
}
#endif

TForm1& WindowInterface::Window() const {
    return static_cast<TForm1&>(*widget());
}

QAccessibleInterface* GameInterface(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<TForm1*>(object)) return new WindowInterface(window);
    if (auto* picture = qobject_cast<TImage*>(object))
        if (auto role = RoleOf(*picture)) return new PictureInterface(picture, std::move(*role));
    return nullptr;
}

// Tells the screen reader of a picture's move, as Qt does not on its own: a
// tile's new place and position.
class MoveAnnouncer final : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            QAccessibleEvent moved(watched, QAccessible::LocationChanged);
            QAccessible::updateAccessibility(&moved);
            QAccessibleEvent described(watched, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&described);
        }
        return QObject::eventFilter(watched, event);
    }
};

WindowInterface* InterfaceOf(TForm1& window) {
    return dynamic_cast<WindowInterface*>(QAccessible::queryAccessibleInterface(&window));
}

void Announce(QWidget& source, const QString& words) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announced(&source, words);
    QAccessible::updateAccessibility(&announced);
#else
    if (auto* window = dynamic_cast<TForm1*>(source.window()))
        if (WindowInterface* windowInterface = InterfaceOf(*window))
            windowInterface->Announce(words);
#endif
}

} // namespace

void MakeAccessible(TForm1& window) {
    // Qt keeps each factory once.
    QAccessible::installFactory(GameInterface);
    // Qt 6.8 may already have made the window a plain interface of its own
    // while it was being built, before the factory was there, and would keep
    // handing that one out: it goes, and the factory makes the game's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&window);
        made != nullptr && dynamic_cast<WindowInterface*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    auto* announcer = new MoveAnnouncer(&window);
    for (TImage* picture : window.findChildren<TImage*>(Qt::FindDirectChildrenOnly))
        picture->installEventFilter(announcer);
    if (WindowInterface* windowInterface = InterfaceOf(window)) windowInterface->TellShowing();
}

void AnnounceMove(TImage& tile) {
    const std::optional<PictureRole> role = RoleOf(tile);
    if (!role || !role->tile) return;
    Announce(tile, role->name + ", " + PlaceOf(tile));
}

bool TellShowing(TForm1& window) {
    WindowInterface* windowInterface = InterfaceOf(window);
    return windowInterface != nullptr && windowInterface->TellShowing();
}

void AnnounceWin(TForm1& window) {
    Announce(window.ImageWin(), QString(WinName) + " " + WinDescription);
}

void TellKeyboardPlay(TForm1& window) {
    QAccessibleEvent described(&window.ImageFon2(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
}

} // namespace fifteen
