#include "accessibility.h"

#include "engine/board.h"
#include "main_window.h"
#include "picture_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <optional>

namespace fifteen {

namespace {

// The words the title and the win picture show.
constexpr const char* TitleName = "Fifteen: the sliding puzzle";
constexpr const char* TitleDescription = "Esc - exit, r - new game, click to start";
constexpr const char* WinName = "Congratulations! You solved it!";
constexpr const char* WinDescription = "Press Enter to play on";
constexpr const char* BoardName = "Board";

struct PictureRole {
    QAccessible::Role role = QAccessible::Graphic;
    QString name;
    QString description;
    bool tile = false; // described by its place on the board
};

// Which picture of its window `picture` is; nothing for a picture of no
// game window.
std::optional<PictureRole> RoleOf(const TImage& picture) {
    auto* window = dynamic_cast<TForm1*>(picture.parentWidget());
    if (window == nullptr) return std::nullopt;
    if (&picture == &window->ImageFon2())
        return PictureRole{QAccessible::Button, TitleName, TitleDescription};
    if (&picture == &window->ImageWin())
        return PictureRole{QAccessible::Graphic, WinName, WinDescription};
    if (&picture == &window->ImageFon()) return PictureRole{QAccessible::Graphic, BoardName, {}};
    for (int k = 1; k <= TileCount; ++k)
        if (&picture == &window->ImageP(k))
            return PictureRole{QAccessible::Button, QString::number(k), {}, true};
    return std::nullopt;
}

QString PlaceOf(const TImage& tile) {
    const int slot = SlotOfPosition(tile.Left(), tile.Top());
    if (slot == 0) return {};
    return QString("row %1, column %2").arg((slot - 1) / 4 + 1).arg((slot - 1) % 4 + 1);
}

// Whether a click at its middle would reach another picture.
bool Covered(const TImage& picture) {
    return picture.parentWidget()->childAt(picture.geometry().center()) != &picture;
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
            return role_.tile ? PlaceOf(Picture()) : role_.description;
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
    PictureRole role_;
};

QAccessibleInterface* GameInterface(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<TForm1*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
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

} // namespace

void MakeAccessible(TForm1& window) {
    // Qt keeps each factory once.
    QAccessible::installFactory(GameInterface);
    // Qt 6.8 may already have made the window a plain interface of its own
    // while it was being built, before the factory was there, and would keep
    // handing that one out: it goes, and the factory makes the game's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&window);
        made != nullptr && made->role() != QAccessible::Window)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    auto* announcer = new MoveAnnouncer(&window);
    for (TImage* picture : window.findChildren<TImage*>(Qt::FindDirectChildrenOnly))
        picture->installEventFilter(announcer);
}

} // namespace fifteen
