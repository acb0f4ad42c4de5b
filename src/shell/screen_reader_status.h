// Whether a screen reader runs, as the desktop tells it on the session bus
// (org.a11y.Status: IsEnabled or ScreenReaderEnabled, the two that Qt itself
// reads), followed as it changes, or because the player set
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON.
//
// Qt 6.4 reads that status once, as the game starts, and never joins the
// accessibility bus when a screen reader is switched on later. So the game
// asks Qt to join whenever the desktop has an accessibility bus, as GTK
// programs do, and follows the status itself for what a screen reader
// changes in its play (the keyboard, the focus mark).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace fifteen {

// Before the application is made: whether the player asked for Qt's
// accessibility by QT_LINUX_ACCESSIBILITY_ALWAYS_ON; from then on it is on.
bool JoinAccessibilityBus();

class ScreenReaderStatus final : public QObject {
    Q_OBJECT
  public:
    // `onChange` runs with the new answer each time it changes; with
    // `playerAsked` the answer is yes from the start and stays so.
    ScreenReaderStatus(bool playerAsked, std::function<void(bool)> onChange,
                       QObject* parent = nullptr);
    bool Running() const { return running_; }

  private slots:
    void StatusChanged(const QString& interfaceName, const QVariantMap& changed,
                       const QStringList& invalidated);

  private:
    void Ask();
    void Set(bool running);

    std::function<void(bool)> onChange_;
    bool playerAsked_;
    bool running_ = false;
};

} // namespace fifteen
