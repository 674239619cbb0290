#include "database/set_aside.h"

#include "platform/clock.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <utility>
#include <vector>

namespace tavimo::db {
namespace {

const QString kKept = QString::fromUtf8(".kept");
const QString kAfterOpen = QString::fromUtf8("-after-open");
const QString kPending = QString::fromUtf8(".salvage-pending");

// The file itself, then its companions.
QStringList fileAndCompanions(const QString &path)
{
    QStringList paths{path};
    for (const QString &suffix : companionSuffixes())
        paths << path + suffix;
    return paths;
}

// A link counts, even one to nothing: no move may land on it.
bool taken(const QString &file)
{
    return QFileInfo::exists(file) || QFileInfo(file).isSymLink();
}

bool anyExists(const QString &stem)
{
    for (const QString &file : fileAndCompanions(stem)) {
        if (taken(file) || taken(file + kAfterOpen))
            return true;
    }
    return false;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString asideTarget(const QString &path)
{
    const QString base = path + QString::fromUtf8(".unreadable-")
        + tavimo::clock().now().toString(QString::fromUtf8("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; anyExists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return target;
}

const QStringList &companionSuffixes()
{
    static const QStringList suffixes = {QString::fromUtf8("-journal"), QString::fromUtf8("-wal"), QString::fromUtf8("-shm")};
    return suffixes;
}

void keepBeforeOpening(const QString &path)
{
    const QStringList files = fileAndCompanions(path);
    bool kept = false;
    bool companion = false;
    for (const QString &file : files) {
        kept = kept || QFileInfo::exists(file + kKept);
        companion = companion || (file != path && QFileInfo::exists(file));
    }
    // Without a companion the opening changes nothing in the file.
    if (kept || !companion)
        return;
    for (const QString &file : files) {
        if (QFileInfo::exists(file) && !QFile::copy(file, file + kKept))
            logLine(QString::fromUtf8("Could not keep a copy of ") + file);
    }
}

void dropKeptCopies(const QString &path)
{
    for (const QString &file : fileAndCompanions(path))
        QFile::remove(file + kKept);
}

Result<QString> setAsideDatabaseFile(const QString &path)
{
    return setAsideDatabaseFile(path, asideTarget(path));
}

Result<QString> setAsideDatabaseFile(const QString &path, const QString &target)
{
    std::vector<std::pair<QString, QString>> moved;
    auto undo = [&moved] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            QFile::rename(it->second, it->first);
    };
    auto move = [&](const QString &from, const QString &to) -> Status {
        QFile file(from);
        if (!file.rename(to)) {
            const QString error = file.errorString();
            undo();
            return Failure{QString::fromUtf8("could not move ") + from + QString::fromUtf8(": ") + error};
        }
        moved.emplace_back(from, to);
        return success();
    };
    // The companions go first, the file last: a journal left behind beside a
    // new file of the same name would be played back into it.
    QStringList order = fileAndCompanions(path);
    order.move(0, order.size() - 1);
    std::vector<QString> sameAsKept;
    for (const QString &live : order) {
        const QString aside = target + live.mid(path.size());
        const QString kept = live + kKept;
        const bool hasKept = QFileInfo::exists(kept);
        if (hasKept) {
            if (const Status s = move(kept, aside); !s)
                return s.failure();
        }
        if (!QFileInfo::exists(live))
            continue;
        // The file itself always stays, as the copy to read rows from.
        if (hasKept && live != path && contents(live) == contents(aside)) {
            sameAsKept.push_back(live);
            continue;
        }
        if (const Status s = move(live, aside + (hasKept ? kAfterOpen : QString())); !s)
            return s.failure();
    }
    // Their bytes went aside with the kept copies.
    for (const QString &live : sameAsKept)
        QFile::remove(live);
    logLine(QString::fromUtf8("Unreadable database moved to ") + target);
    return target;
}

QString salvageSource(const QString &keptAt)
{
    const QString afterOpen = keptAt + kAfterOpen;
    return QFileInfo::exists(afterOpen) ? afterOpen : keptAt;
}

Status notePendingSalvage(const QString &path, const PendingSalvage &pending)
{
    const QJsonObject note{
        {QString::fromUtf8("kept_at"), pending.keptAt},
        {QString::fromUtf8("copy_at"), pending.copyAt},
        {QString::fromUtf8("earlier_copy_at"), pending.earlierCopyAt},
        {QString::fromUtf8("message"), pending.why.message},
        {QString::fromUtf8("code"), pending.why.code},
        {QString::fromUtf8("stage"),
         QString::fromUtf8(pending.stage == PendingSalvage::Stage::CopyLeft ? "copy_left" : "saving")},
    };
    // Written whole or not at all: a half note would name no file.
    QSaveFile file(path + kPending);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(note).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        return Failure{QString::fromUtf8("could not write ") + path + kPending + QString::fromUtf8(": ")
                       + file.errorString()};
    return success();
}

std::optional<PendingSalvage> pendingSalvage(const QString &path)
{
    QFile file(path + kPending);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject note = QJsonDocument::fromJson(file.readAll()).object();
    PendingSalvage pending;
    pending.keptAt = note.value(QString::fromUtf8("kept_at")).toString();
    pending.copyAt = note.value(QString::fromUtf8("copy_at")).toString();
    pending.earlierCopyAt = note.value(QString::fromUtf8("earlier_copy_at")).toString();
    pending.why.message = note.value(QString::fromUtf8("message")).toString();
    pending.why.code = note.value(QString::fromUtf8("code")).toInt();
    if (note.value(QString::fromUtf8("stage")).toString() == u"copy_left")
        pending.stage = PendingSalvage::Stage::CopyLeft;
    // A note that names nothing set aside cannot be acted on; the store in
    // place is then the one to open.
    if (pending.keptAt.isEmpty() && pending.copyAt.isEmpty() && pending.earlierCopyAt.isEmpty()) {
        logLine(QString::fromUtf8("Ignoring a salvage note that names no file: ") + path + kPending);
        return std::nullopt;
    }
    return pending;
}

void moveAsideOddCompanions(const QString &path)
{
    for (const QString &suffix : companionSuffixes()) {
        const QString companion = path + suffix;
        const QFileInfo info(companion);
        if (!info.isSymLink() && !info.isDir())
            continue;
        const QString target = asideTarget(companion);
        if (QDir().rename(companion, target))
            logLine(QString::fromUtf8("Moved what stood in the place of the database's companion aside: ") + target);
        else
            logLine(QString::fromUtf8("Could not move what stands in the place of the database's companion: ") + companion);
    }
}

void dropPendingSalvage(const QString &path)
{
    QFile::remove(path + kPending);
}

std::optional<QString> setAsideUnreadableNote(const QString &path)
{
    const QString note = path + kPending;
    if ((!QFileInfo::exists(note) && !QFileInfo(note).isSymLink()) || pendingSalvage(path))
        return std::nullopt;
    logLine(QString::fromUtf8("A salvage note cannot be read: ") + note);
    const QString target = asideTarget(note);
    if (QDir().rename(note, target))
        return target;
    logLine(QString::fromUtf8("Could not move the unreadable salvage note aside: ") + note);
    return note;
}

namespace {

// The super-journal a journal names: written at its end as the name, its
// length, a checksum and the journal's magic number.
QString superJournalNamedBy(const QString &journal)
{
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 20)
        return {};
    const qint64 size = file.size();
    if (!file.seek(size - 16))
        return {};
    const QByteArray tail = file.read(16);
    if (tail.size() != 16 || tail.mid(8) != magic)
        return {};
    const quint32 length = (quint32(quint8(tail[0])) << 24) | (quint32(quint8(tail[1])) << 16)
        | (quint32(quint8(tail[2])) << 8) | quint32(quint8(tail[3]));
    if (length == 0 || length > 4096 || qint64(length) > size - 20 || !file.seek(size - 16 - length))
        return {};
    return QString::fromUtf8(file.read(length));
}

} // namespace

int removeOrphanSuperJournals(const QString &path)
{
    const QFileInfo store(path);
    const QDir folder = store.absoluteDir();
    const QString prefix = store.fileName() + QString::fromUtf8("-mj");
    QStringList supers;
    QSet<QString> named;
    // Every journal in the folder counts, set-aside ones included: a journal
    // whose super-journal is gone is taken by the engine for a committed one.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        if (name.startsWith(prefix))
            supers << entry.absoluteFilePath();
        else if (name.contains(QString::fromUtf8("-journal")))
            named.insert(QFileInfo(superJournalNamedBy(entry.absoluteFilePath())).fileName());
    }
    int removed = 0;
    for (const QString &super : supers) {
        if (named.contains(QFileInfo(super).fileName()))
            continue;
        if (QFile::remove(super))
            ++removed;
    }
    if (removed > 0)
        logLine(QString::fromUtf8("Removed %1 super-journals that no journal names").arg(removed));
    return removed;
}

} // namespace tavimo::db
