#pragma once
// The result of an import: a message and the protocol of what was done.

#include <QDialog>
#include <QStringList>

#include "platform/ui/WidgetsFwd.h"

class TfrmImportMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportMessage(QWidget *parent = nullptr);

    // Shows the message (plain text, line breaks kept) and the protocol lines
    // modally; a titel given replaces the program's name in the title bar.
    static void Execute(QWidget *owner, const QString &meldung, const QStringList &protokoll,
                        const QString &titel = QString());
    void Fuellen(const QString &meldung, const QStringList &protokoll);

private:
    QLabel *lbMeldung;
    QListWidget *lbProtokoll;
};
