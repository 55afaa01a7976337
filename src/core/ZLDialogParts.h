#pragma once
// Pieces the program's small windows share.

#include <QString>
#include <initializer_list>

class QBoxLayout;
class QCheckBox;
class QIcon;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

// A bold plain-text heading, its font scaled from the default.
QLabel *ZLTitleLabel(const QString &text, const QString &objectName, qreal scale, QWidget *parent);
// A picture at the top left of a window.
QLabel *ZLPictureLabel(const QIcon &icon, int size, const QString &objectName, QWidget *parent);
// The lock picture of the password windows.
QIcon ZLPasswordIcon(QWidget *widget);
// A push button with its object name and hint.
QPushButton *ZLButton(const QString &text, const QString &objectName, QWidget *parent, const QString &hint = QString());
// A word-wrapped label with its object name.
QLabel *ZLTextLabel(const QString &text, const QString &objectName, QWidget *parent);
// A check box with its object name, ticked or not.
QCheckBox *ZLCheckBox(const QString &text, const QString &objectName, QWidget *parent, bool checked = false);
// A row of buttons at the right, added to the layout.
void ZLButtonRow(QBoxLayout *layout, std::initializer_list<QWidget *> buttons);
// Pages the window turns itself, without tabs ("pgc"); the layout gives them
// the room that is left.
QTabWidget *ZLPages(QBoxLayout *layout, QWidget *parent);
// A page of them with its object name.
QWidget *ZLPage(QTabWidget *pages, const QString &objectName, const QString &title);
