#pragma once
// What the parts of a data-exchange read share: the file's rows and their values
// as stored here, the checks a part passes before its first row, a part's change
// and its loop over the rows. Only the reader's own files include this.

#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLZeilenstrom.h"
#include "platform/db/Connection.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>
#include <span>

struct TSatzErgebnis;

namespace austausch {

QString text(const TAustauschZeile &r, const char *spalte);
QVariant wert(const TAustauschZeile &r, const char *spalte);
// A text column that may arrive as bytes.
QString textWert(const QVariant &v);
// A day of the file as "01.10.2024"; empty for none.
QString datumText(const QVariant &v);
// A value of the file for a local column of this kind ("DATE", "BOOLEAN", ...):
// dates up to 31.12.1899 arrive as missing.
QVariant lokal(const QVariant &v, const char *typ);
// The pupil number as a number, -1 when empty or no number.
int nummer(const QVariant &v);

// Rows one pupil of a part never reaches, not even over ten school years; a part
// whose pupil goes beyond would keep the read busy with him for hours.
qint64 hoechstJeSchueler(const QString &tabelle);

// Why a row of the file was not written over the school's: another machine
// changed, locked or deleted it after it was read. For the log.
QString anderswoNichtGeschrieben(const TSatzErgebnis &e);

// The rows of a statement on the file, read a batch at a time as they are walked;
// walking them again reads them again. Statements may run while they are walked.
using TAustauschZeilen = TZeilenBereich<TAustauschZeile>;

// Makes the rows of one statement: the columns of its first row serve every row,
// their positions are found once, by name.
TAustauschZeilen::Machen zeilenMacher();

// The part's checks before its first row (a part far beyond a school's size, rows
// that share an ID, an entry repeated beyond what a real file writes, a pupil of
// rows by the ten thousand), once in a read; geprueft holds the parts checked
// already. Throws db::Error for a part the read refuses.
void pruefen(QSet<QString> &geprueft, db::Connection &c, const QString &tabelle);

// The rows of sql on the file, its part checked first.
TAustauschZeilen zeilen(QSet<QString> &geprueft, db::Connection &c, const QString &sql, const db::Params &p = {});

// Walks the rows once without taking them: for parts written where no rollback
// reaches (template files, the text-module collection), a read of the file that
// breaks off must do so before the first is written.
void vorabLesen(const TAustauschZeilen &rows);

// A column of the file and how its value is stored here ("TEXT", "DATE", ...);
// lokal names the local column where it is named otherwise.
struct TDateiSpalte {
    const char *datei;
    const char *typ;
    const char *lokal = nullptr;
};

// The row's values of these columns, each as its local kind; a column the file
// lacks is left out, and so is an empty value when ohneLeere.
void spaltenWerte(db::Params &w, const TAustauschZeile &r, std::span<const TDateiSpalte> spalten,
                  bool ohneLeere = false);


} // namespace austausch

template <class Zeilen, class Einer>
int TDatenaustauschImport::teil(const QString &stufeText, const Zeilen &rows, const QString &schlussText,
                                Einer einer, std::optional<int> uebersprungenVorher)
{
    const int vorher = uebersprungenVorher.value_or(FUebersprungen);
    int n = 0;
    db::Step tr(FSchule);
    stufe(stufeText, rows.size());
    for (const auto &r : rows) {
        weiter();
        if (einer(r))
            ++n;
    }
    tr.commit();
    schluss(schlussText, n, vorher);
    return n;
}
