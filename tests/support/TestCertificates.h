#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace corvane::test {

// A test CA and the certificates a TLS broker on 127.0.0.1 needs, made with
// the openssl command line in a folder of the test's own (EC keys: fast):
//   ca        the test CA, which signs the two server certificates
//   otherCa   a CA that signs nothing here (a wrong CA for the clients)
//   server    a certificate for 127.0.0.1 and localhost
//   stranger  a certificate the test CA signed for another host
class TestCertificates {
public:
    static constexpr const char* kProgram = "/usr/bin/openssl";
    static bool Installed() { return access(kProgram, X_OK) == 0; }

    explicit TestCertificates(const std::string& folder)
        : ca(folder + "/ca.crt"),
          otherCa(folder + "/other-ca.crt"),
          serverCert(folder + "/server.crt"),
          serverKey(folder + "/server.key"),
          strangerCert(folder + "/stranger.crt"),
          strangerKey(folder + "/stranger.key"),
          caKey_(folder + "/ca.key"),
          otherCaKey_(folder + "/other-ca.key") {}

    // Makes them all; false when openssl fails.
    bool Make() const {
        return SelfSigned("Corvane Test CA", ca, caKey_) && SelfSigned("Another CA", otherCa, otherCaKey_) &&
               Issued("127.0.0.1", "IP:127.0.0.1,DNS:localhost", serverCert, serverKey) &&
               Issued("elsewhere.invalid", "DNS:elsewhere.invalid", strangerCert, strangerKey);
    }

    const std::string ca, otherCa, serverCert, serverKey, strangerCert, strangerKey;

private:
    static std::vector<std::string> NewCertificate(const std::string& name, const std::string& cert,
                                                   const std::string& key) {
        return {kProgram, "req",   "-x509", "-newkey", "ec",          "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-days", "2",     "-subj",   "/CN=" + name, "-keyout",  key,
                "-out",   cert};
    }
    bool SelfSigned(const std::string& name, const std::string& cert, const std::string& key) const {
        return Run(NewCertificate(name, cert, key));
    }
    bool Issued(const std::string& name, const std::string& altNames, const std::string& cert,
                const std::string& key) const {
        std::vector<std::string> arguments = NewCertificate(name, cert, key);
        arguments.insert(arguments.end(), {"-addext", "subjectAltName=" + altNames, "-addext",
                                           "basicConstraints=critical,CA:FALSE", "-CA", ca, "-CAkey", caKey_});
        return Run(arguments);
    }
    static bool Run(const std::vector<std::string>& arguments) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            freopen("/dev/null", "w", stderr);
            execv(kProgram, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    const std::string caKey_, otherCaKey_;
};

}  // namespace corvane::test
