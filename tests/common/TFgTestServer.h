#pragma once

// A small HTTP server standing in for FlightGear's property server in tests and benchmarks: real
// sockets on 127.0.0.1, its own thread, HTTP/1.1 with keep-alive, replies from a route table (the
// recorded replies of the real FlightGear) or a handler. It can do what FlightGear does to the
// bridge: answer once per frame, stop answering (a stopped process: requests wait and are answered
// when it resumes), go away (connections refused) and come back on the same port.
// Needs a QCoreApplication in the process.

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvandel {

class TFgTestServer {
 public:
  struct TRequest {
    std::string Method;
    std::string Path;  // with the query, as sent
    std::string Body;
  };
  struct TReply {
    int Status = 200;
    std::string Body;
  };
  // Answers a request that no route names; nothing gives 404.
  using THandler = std::function<std::optional<TReply>(const TRequest&)>;

  TFgTestServer() {
    Worker = new QObject;
    Worker->moveToThread(&Thread);
    Thread.start();
    Run([this] {
      Server = new QTcpServer(Worker);
      QObject::connect(Server, &QTcpServer::newConnection, Worker, [this] { Accept(); });
      Server->listen(QHostAddress::LocalHost, 0);
      ListeningPort = Server->serverPort();
      Frame = new QTimer(Worker);
      QObject::connect(Frame, &QTimer::timeout, Worker, [this] { AnswerWaiting(); });
    });
  }

  ~TFgTestServer() {
    Run([this] {
      Frame->stop();
      Server->close();
      for (const QPointer<QTcpSocket>& socket : Sockets) {
        if (socket) socket->abort();
      }
      // Deleted by the thread as it finishes, in the thread it lives in.
      Worker->deleteLater();
    });
    Thread.quit();
    Thread.wait();
  }

  TFgTestServer(const TFgTestServer&) = delete;
  TFgTestServer& operator=(const TFgTestServer&) = delete;

  std::uint16_t Port() const { return ListeningPort; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(ListeningPort); }

  // Routes by exact path and query; a route set again replaces the reply.
  void SetRoute(const std::string& path, std::string body, int status = 200) {
    const std::lock_guard<std::mutex> lock(Mutex);
    Routes[path] = TReply{status, std::move(body)};
  }
  void RemoveRoute(const std::string& path) {
    const std::lock_guard<std::mutex> lock(Mutex);
    Routes.erase(path);
  }
  void SetHandler(THandler handler) {
    const std::lock_guard<std::mutex> lock(Mutex);
    Handler = std::move(handler);
  }

  // Replies wait for the next frame, as FlightGear answers once per frame (0: at once).
  void SetFrameMs(int frameMs) {
    Run([this, frameMs] {
      FrameMs = frameMs;
      if (frameMs > 0) {
        Frame->start(frameMs);
      } else {
        Frame->stop();
        AnswerWaiting();
      }
    });
  }
  // A stopped process: connections and requests are taken and wait; Resume answers them.
  void Pause() {
    Run([this] { Paused = true; });
  }
  void Resume() {
    Run([this] {
      Paused = false;
      if (FrameMs == 0) AnswerWaiting();
    });
  }
  // Gone: open connections are cut and new ones refused, until Reopen listens on the same port.
  void Close() {
    Run([this] {
      Server->close();
      for (const QPointer<QTcpSocket>& socket : Sockets) {
        if (socket) socket->abort();
      }
      Sockets.clear();
      Waiting.clear();
    });
  }
  bool Reopen() {
    bool listening = false;
    Run([this, &listening] { listening = Server->listen(QHostAddress::LocalHost, ListeningPort); });
    return listening;
  }

  // Every request answered or waiting so far.
  std::vector<TRequest> Requests() const {
    const std::lock_guard<std::mutex> lock(Mutex);
    return Log;
  }
  std::size_t CountRequests(const std::string& method, const std::string& pathPrefix) const {
    const std::lock_guard<std::mutex> lock(Mutex);
    std::size_t count = 0;
    for (const TRequest& request : Log)
      count += request.Method == method && request.Path.rfind(pathPrefix, 0) == 0 ? 1 : 0;
    return count;
  }

 private:
  struct TConnection {
    QByteArray Buffer;
  };
  struct TWaiting {
    QPointer<QTcpSocket> Socket;
    TRequest Request;
  };

  template <typename TFunction>
  void Run(TFunction function) {
    QMetaObject::invokeMethod(Worker, function, Qt::BlockingQueuedConnection);
  }

  void Accept() {
    while (QTcpSocket* socket = Server->nextPendingConnection()) {
      socket->setParent(Worker);
      Sockets.push_back(socket);
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, Worker, [this, socket, buffer] {
        buffer->append(socket->readAll());
        ReadRequests(socket, *buffer);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  void ReadRequests(QTcpSocket* socket, QByteArray& buffer) {
    for (;;) {
      const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      const QByteArray header = buffer.left(headerEnd);
      const QList<QByteArray> lines = header.split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      qsizetype length = 0;
      for (const QByteArray& line : lines) {
        const QByteArray lower = line.trimmed().toLower();
        if (lower.startsWith("content-length:")) length = lower.mid(15).trimmed().toLongLong();
      }
      if (buffer.size() < headerEnd + 4 + length) return;
      TRequest request;
      request.Method = first.value(0).toStdString();
      request.Path = first.value(1).toStdString();
      request.Body = buffer.mid(headerEnd + 4, length).toStdString();
      buffer.remove(0, headerEnd + 4 + length);
      {
        const std::lock_guard<std::mutex> lock(Mutex);
        Log.push_back(request);
      }
      Waiting.push_back(TWaiting{socket, std::move(request)});
      if (!Paused && FrameMs == 0) AnswerWaiting();
    }
  }

  void AnswerWaiting() {
    if (Paused) return;
    std::deque<TWaiting> answering;
    answering.swap(Waiting);
    for (const TWaiting& waiting : answering) {
      if (!waiting.Socket) continue;
      TReply reply{404, "{}"};
      {
        std::unique_lock<std::mutex> lock(Mutex);
        const auto route = Routes.find(waiting.Request.Path);
        if (route != Routes.end()) {
          reply = route->second;
        } else if (Handler) {
          const THandler handler = Handler;
          lock.unlock();
          if (std::optional<TReply> answer = handler(waiting.Request)) reply = std::move(*answer);
        }
      }
      QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.Status) +
                            (reply.Status == 200 ? " OK" : " Error") +
                            "\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " +
                            QByteArray::number(static_cast<qsizetype>(reply.Body.size())) +
                            "\r\nConnection: keep-alive\r\n\r\n";
      response.append(reply.Body.data(), static_cast<qsizetype>(reply.Body.size()));
      waiting.Socket->write(response);
    }
  }

  QThread Thread;
  QObject* Worker = nullptr;
  QTcpServer* Server = nullptr;
  QTimer* Frame = nullptr;
  std::uint16_t ListeningPort = 0;
  int FrameMs = 0;
  bool Paused = false;
  std::vector<QPointer<QTcpSocket>> Sockets;
  std::deque<TWaiting> Waiting;
  mutable std::mutex Mutex;
  std::map<std::string, TReply> Routes;
  THandler Handler;
  std::vector<TRequest> Log;
};

}  // namespace corvandel
