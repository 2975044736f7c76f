#pragma once
// Takes from this thread the root user's right to open and change any file and folder
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) while it lives, so that a mode refuses it as it refuses
// any other user: a folder made read-only is then read-only for the tests run as root too.
// Nothing changes for a user without that right. Capabilities belong to the thread: what runs on
// other threads meanwhile keeps them.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pellwick::test {

class WithoutFileAccessOverride
{
public:
    WithoutFileAccessOverride()
    {
        m_saved = ::syscall(SYS_capget, &m_header, m_data) == 0;
        if (!m_saved)
            return;
        __user_cap_data_struct reduced[2] = {m_data[0], m_data[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        __user_cap_header_struct header = m_header;
        ::syscall(SYS_capset, &header, reduced);
    }
    ~WithoutFileAccessOverride()
    {
        if (m_saved)
            ::syscall(SYS_capset, &m_header, m_data);
    }
    WithoutFileAccessOverride(WithoutFileAccessOverride const&) = delete;
    WithoutFileAccessOverride& operator=(WithoutFileAccessOverride const&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    bool m_saved = false;
};

} // namespace pellwick::test
