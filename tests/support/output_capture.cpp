#include "output_capture.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

OutputCapture::~OutputCapture()
{
    if (active())
        stop();
}

bool OutputCapture::start()
{
    if (active() || !m_file.open())
        return false;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    m_savedOut = ::dup(STDOUT_FILENO);
    m_savedErr = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
    return true;
}

QByteArray OutputCapture::stop()
{
    if (!active())
        return {};
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(m_savedOut, STDOUT_FILENO);
    ::dup2(m_savedErr, STDERR_FILENO);
    ::close(m_savedOut);
    ::close(m_savedErr);
    m_savedOut = m_savedErr = -1;
    m_file.seek(0);
    const QByteArray text = m_file.readAll();
    m_file.resize(0);
    m_file.close();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    return text;
}
