#pragma once
// Pieces the program's small windows share.

#include <QString>

#include <optional>

class QIcon;
class QLabel;
class QPushButton;
class QWidget;

// A bold plain-text heading, its font scaled from the default.
QLabel *ZLTitleLabel(const QString &text, const QString &objectName, qreal scale, QWidget *parent);
// A picture at the top left of a window.
QLabel *ZLPictureLabel(const QIcon &icon, int size, const QString &objectName, QWidget *parent);
// The lock picture of the password windows.
QIcon ZLPasswordIcon(QWidget *widget);
// A push button with its object name and hint.
QPushButton *ZLButton(const QString &text, const QString &objectName, QWidget *parent, const QString &hint = QString());
// A one-line question (object name "dlgEingabe") through the presenter; nullopt when cancelled.
std::optional<QString> ZLTextFrage(QWidget *owner, const QString &title, const QString &label,
                                   const QString &preset = QString());
