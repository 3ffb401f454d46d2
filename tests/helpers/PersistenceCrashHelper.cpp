// Saves numbered versions of a test collection in a loop until it is killed,
// reporting each version once its save has returned. The crash test kills it
// with SIGKILL at random moments and inspects what is left on disk.
#include "support/CrashVersions.h"

#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    // Never outlive the test that started us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const tav::SecurePersistenceFile file(QString::fromLocal8Bit(argv[1]));
    const tav::PersistenceCodec<tav::test::Texts> codec = tav::test::textCodec();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int version = std::atoi(argv[2]); version < std::atoi(argv[2]) + 10000; ++version) {
        file.save(tav::test::crashVersion(version), codec, tav::PersistenceFaultPoint::writePrimary);
        std::printf("committed %d\n", version);
        std::fflush(stdout);
    }
    return 0;
}
