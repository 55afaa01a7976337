#pragma once
// The options of a class list or pupil form: class, group, sex and order.

#include "lists/ListDialogParts.h"

#include "platform/ui/WidgetsFwd.h"

class TfrmKlassenlisteAuswahl : public TListAuswahlDialog {
    Q_OBJECT
public:
    explicit TfrmKlassenlisteAuswahl(QWidget *parent = nullptr);
    // sTitle is shown without ".fr3"; sKlasse is chosen when it is an entry.
    bool Execute(const QString &sTitle, const QString &sKlasse);
    // The steps of Execute without showing.
    void Vorbereiten(const QString &sTitle, const QString &sKlasse);
    void Zaehlen();
    void Uebernehmen(bool ok);

    QString Klasse, Gruppe, Geschlecht;
    QComboBox *cbKlassen, *cbGruppen, *cbGeschlecht, *cbSort;
    QLabel *lbSchuelerAnzahl;
};
