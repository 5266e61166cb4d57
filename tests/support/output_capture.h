#pragma once
// OutputCapture: collects everything the process writes to standard output and standard error (qDebug and
// friends, printf, std::cout, the embedded server's threads) between start() and stop(). stop() hands the
// text back and writes it on to the real streams, so the test log loses nothing.
//
//   OutputCapture capture;
//   capture.start();
//   ... sign in, fetch, fail ...
//   const QByteArray printed = capture.stop();
//   QVERIFY(!printed.contains(password));
#include <QByteArray>
#include <QTemporaryFile>

class OutputCapture {
public:
    OutputCapture() = default;
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    bool start();
    QByteArray stop();
    bool active() const { return m_savedOut >= 0; }

private:
    QTemporaryFile m_file;
    int m_savedOut = -1;
    int m_savedErr = -1;
};
