#pragma once
// The settings store over table Einstellungen: typed settings (one row per
// category and key, one value slot per kind) and the selection lists (code in
// Name, label in VS, order in POS). While no database is open the typed reads
// return their defaults and the writes do nothing.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class TZLOptions {
public:
    TZLOptions();
    ~TZLOptions();

    const QString TableName = QStringLiteral("Einstellungen");

    // Creates the table on the open school database when it is missing.
    bool Setup();

    void WriteDBString(const QString &AKategorie, const QString &AName, const QString &AValue);
    void WriteDBInteger(const QString &AKategorie, const QString &AName, int AValue);
    void WriteDBBool(const QString &AKategorie, const QString &AName, bool AValue);
    void WriteDBFloat(const QString &AKategorie, const QString &AName, double AValue);
    void WriteDBDateTime(const QString &AKategorie, const QString &AName, const QDateTime &AValue);
    void WriteDBTXT(const QString &AKategorie, const QString &AName, const QString &AValue);
    void WriteDBBLB(const QString &AKategorie, const QString &AName, const QString &AValue);
    void WriteDBBytes(const QString &AKategorie, const QString &AName, const QByteArray &AValue);
    void WriteDBFileToBLB(const QString &AKategorie, const QString &AName, const QString &AFileName);

    QString ReadDBString(const QString &AKategorie, const QString &AName, const QString &ADefaultValue);
    int ReadDBInteger(const QString &AKategorie, const QString &AName, int ADefaultValue);
    bool ReadDBBool(const QString &AKategorie, const QString &AName, bool ADefaultValue);
    double ReadDBFloat(const QString &AKategorie, const QString &AName, double ADefaultValue);
    QDateTime ReadDBDateTime(const QString &AKategorie, const QString &AName, const QDateTime &ADefaultValue);
    QString ReadDBTXT(const QString &AKategorie, const QString &AName, const QString &ADefaultValue);
    QString ReadDBBLB(const QString &AKategorie, const QString &AName, const QString &ADefaultValue);
    QByteArray ReadDBBytes(const QString &AKategorie, const QString &AName);
    // Saves the stored blob into ADirName; the name keeps only a plain base name and
    // a short alphanumeric extension. The full path, or empty when nothing was written.
    QString ReadDBBLBToFile(const QString &AKategorie, const QString &AName, const QString &AFileName,
                            const QString &ADirName);

    // Reads the settings of the given categories in one statement each, so that a
    // run of single reads (the school's data at opening) costs no statement per key.
    // Until the returned object ends, reads of those categories are answered from
    // what was read; any write ends it earlier, so no read answers with an old value.
    class Vorab {
    public:
        explicit Vorab(TZLOptions &o) : m_o(&o) {}
        Vorab(Vorab &&other) noexcept : m_o(other.m_o) { other.m_o = nullptr; }
        Vorab(const Vorab &) = delete;
        Vorab &operator=(const Vorab &) = delete;
        Vorab &operator=(Vorab &&) = delete;
        ~Vorab()
        {
            if (m_o)
                m_o->FVorab.clear();
        }

    private:
        TZLOptions *m_o;
    };
    [[nodiscard]] Vorab VorabLesen(const QStringList &AKategorien);

    int GetIDFromName(const QString &AKategorie, const QString &AName);
    bool DeleteEinstellung(const QString &AKategorie, const QString &AName);
    int DeleteEinstellungenKategorie(const QString &AKategorie);
    int CountEinstellungenKategorie(const QString &AKategorie);

    QString GetBezeichnungFromName(const QString &AKategorie, const QString &AName);
    QString GetNameFromBezeichnung(const QString &AKategorie, const QString &ABezeichnung);
    bool AuswahldatenSetStringsKZ(QStringList &AStrings, const QString &AKategorie, const QString &ALeerString);
    bool AuswahldatenSetStringsName(QStringList &AStrings, const QString &AKategorie, const QString &ALeerString);
    bool AuswahldatenSetStringsKZName(QStringList &AStrings, const QString &AKategorie, const QString &ALeerString);

    // Replaces a category by the lines "code;label[;statistic]" of a built-in list.
    void AuswahldatenImportFromResTXT(const QString &AResName, const QString &AKategorie, int AMaxLengthKZ);
    // Replaces a category by lines "code=label".
    void AuswahldatenImportFromStringList(const QStringList &AStringList, const QString &AKategorie, int AMaxLengthKZ);
    // Fills every empty standard selection list from its built-in list (caller holds the transaction).
    void FillEmptyDefaultLists();

    // One parsed line of a built-in list; false when the line adds no entry.
    static bool ParseListLine(const QString &line, int maxLengthKZ, QString *code, QString *label, int *statistik);

private:
    bool gate() const;
    void write(const QString &prefix, const QString &AKategorie, const QString &AName, int typ, const char *slot,
               const QVariant &value, const QString &fileName = QString(), bool withFileName = false);
    QVariant read(const QString &AKategorie, const QString &AName, const char *slot, bool *found);

    // Per category read ahead, per name its first row's value slots (by slot name).
    QHash<QString, QHash<QString, QHash<QByteArray, QVariant>>> FVorab;
};

extern TZLOptions *gOptions;

// The standard selection lists and their built-in lists, in filling order.
struct TVorgabeListe {
    const char *Kategorie;
    const char *Resource;
};
extern const TVorgabeListe VorgabeListen[12];
