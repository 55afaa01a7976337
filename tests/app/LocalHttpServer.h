/*
 * Each new connection has its readyRead signal tied to serve, which collects bytes per socket
 * until the request's header is complete. It then records the path, and the current mode decides
 * what is sent back. Everything runs on Qt signals, so a client in the same thread has to keep the
 * event loop running while it waits.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for tests of the online services: answers GET
// requests from a map of paths, 404 for anything else, and can be told to answer
// with garbage or not at all.

#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kvtest {

class LocalHttpServer : public QObject {
public:
    enum class Mode { Normal, Garbage, Silent };

    LocalHttpServer()
    {
        // Port 0 lets the system pick a free port, which baseUrl reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket now lives as long as this object, so the pointers used as keys in
                // m_buffers stay valid.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    // The base address "http://127.0.0.1:port/".
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    void setFile(const QString &path, const QByteArray &content) { m_files.insert(path, content); }
    void setMode(Mode mode) { m_mode = mode; }
    // The paths asked for, in order.
    const QStringList &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request may arrive in several pieces; the buffer waits for the blank line.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /a.txt HTTP/1.1" gives three parts, the second being the target. They are copies,
        // which matters because the removal below ends the reference buffer.
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        // path() drops a query, so "/a.txt?v=2" finds the file set as "/a.txt".
        const QString path = first.size() > 1 ? QUrl(QString::fromLatin1(first.at(1))).path() : QString();
        m_requests << path;
        // The request is already recorded; the connection stays open without an answer.
        if (m_mode == Mode::Silent)
            return;
        if (m_mode == Mode::Garbage) {
            socket->write("\x01\x02 this is no answer\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const auto found = m_files.constFind(path);
        const QByteArray body = found != m_files.constEnd() ? *found : QByteArray("not found");
        const QByteArray status = found != m_files.constEnd() ? "200 OK" : "404 Not Found";
        socket->write("HTTP/1.1 " + status +
                      "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes after the pending bytes are written.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, QByteArray> m_files;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
    Mode m_mode = Mode::Normal;
};

} // namespace kvtest
