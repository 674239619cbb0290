#pragma once

#include <QFile>
#include <QtGlobal>

namespace tavimo::test {

// The process's peak resident memory from now on: made on a line of its own,
// it resets the system's high-water mark, and grownBy() says how far the
// peak rose above the memory held when it was made (Linux; 0 elsewhere).
class PeakMemory {
public:
    PeakMemory()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        m_start = field("VmRSS:");
    }

    qint64 grownBy() const { return field("VmHWM:") - m_start; }
    // The highest the resident memory rose since this was made.
    qint64 peak() const { return field("VmHWM:"); }
    // The memory the process holds now.
    static qint64 resident() { return field("VmRSS:"); }

private:
    static qint64 field(const QByteArray &name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }

    qint64 m_start = 0;
};

} // namespace tavimo::test
