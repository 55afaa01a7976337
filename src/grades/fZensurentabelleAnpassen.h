#pragma once
// The column-list dialogs of the grade table and of the conference overview:
// the column list being edited, named lists kept in the database (and in a
// text file), a list read from a template, and the display options.

#include "grades/ZLFaecherlisten.h"

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmSpaltenlistenDialog : public QDialog {
    Q_OBJECT
public:
    // True when closed with "&OK" (column list and options written then).
    bool execute();

    // Steps without showing (tests and execute).
    QStringList Faecherliste() const { return FFaecherliste; }
    bool ListenGeaendert() const { return mChangedListen; }
    void ListeWaehlen(const QString &name);
    // "Speichern": asks for a name; false when refused or cancelled.
    bool ListeSpeichern();
    bool ListeLoeschen();
    bool ListenExportieren();
    bool ListenImportieren();
    // Keys from a template file; false (eFach unchanged) when it has no grade fields.
    bool FaecherAusFormular(const QString &datei);
    void Uebernehmen();  // what OK writes
    void Schliessen();   // what every closing does: the named lists stored when changed
    void Standardwerte();

protected:
    TfrmSpaltenlistenDialog(TFaecherlistenArt art, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void listenLaden();
    void listboxFuellen();
    void menueAktualisieren();
    QString einstellungName() const;
    QString &spaltenliste() const;

    TFaecherlistenArt FArt;
    QStringList FFaecherliste;
    bool mChangedListen = false;
    bool FGeschlossen = false;
    bool FUebernommen = false;
    QString FOrdner;
    QLineEdit *eFach;
    QListWidget *lbListe;
    QPushButton *btLoeschen;
    QMenu *FListenMenu;
    QList<QCheckBox *> FOptionen;
};

class TfrmZensurentabelleAnpassen : public TfrmSpaltenlistenDialog {
    Q_OBJECT
public:
    explicit TfrmZensurentabelleAnpassen(QWidget *parent = nullptr);
};

class TfrmZensurenuebersichtAnpassen : public TfrmSpaltenlistenDialog {
    Q_OBJECT
public:
    explicit TfrmZensurenuebersichtAnpassen(QWidget *parent = nullptr);
};
