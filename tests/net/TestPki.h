/*
 * Makes a small PKI in a temporary folder, once per test program, by running the openssl command
 * through the shell: two self-signed CAs and three server certificates, each signed by one of
 * them. Get() builds the single instance on first use. The constructor writes a shared request
 * config, makes both CAs, then the server certificates, because each server step signs with its
 * CA's key and certificate. The accessors only join file names onto the folder and never check
 * that the files exist.
 */
#pragma once

// Certificates for the TLS tests, made once per test program with the
// openssl command: a test CA, a server certificate it signed for localhost
// and 127.0.0.1, one it signed for another name only, and one from a CA
// that nobody trusts.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class CTestPki {
public:
    static const CTestPki& Get() {
        // A function-local static, so the certificates are made on the first call only and every
        // later test shares them; the constructor is private, which is why this uses new and not
        // make_unique.
        static const std::unique_ptr<CTestPki> pki(new CTestPki);
        return *pki;
    }

    std::string CaFile() const { return m_folder / "ca.crt"; }
    // Cert and key of a server certificate: "good", "othername" or "untrusted".
    std::string Cert(const std::string& which) const { return m_folder / (which + ".crt"); }
    std::string Key(const std::string& which) const { return m_folder / (which + ".key"); }

private:
    CTestPki() {
        WriteWholeFile(m_folder / "ca.cnf", "[req]\ndistinguished_name = dn\n"
                                            "x509_extensions = v3_ca\n[dn]\n[v3_ca]\n"
                                            "basicConstraints = critical,CA:TRUE\n"
                                            "keyUsage = critical,keyCertSign,cRLSign\n"
                                            "subjectKeyIdentifier = hash\n");
        // The CAs must exist before MakeServer, which reads <ca>.crt and <ca>.key.
        MakeCa("ca", "Vigilo Test CA");
        MakeCa("rogue", "Rogue Test CA");
        MakeServer("good", "ca", "DNS:localhost,IP:127.0.0.1");
        MakeServer("othername", "ca", "DNS:mail.example.test");
        MakeServer("untrusted", "rogue", "DNS:localhost,IP:127.0.0.1");
    }

    void Run(const std::string& command) const {
        // Running inside the folder lets every command use bare file names. Both output streams
        // append to log.txt, so a failure shows the output of the earlier steps as well. The
        // failure is not fatal, so later steps still run.
        const std::string line = "cd '" + m_folder.Path() + "' && " + command + " >>log.txt 2>&1";
        if (std::system(line.c_str()) != 0)
            ADD_FAILURE() << "failed: " << command << "\n" << ReadWholeFile(m_folder / "log.txt");
    }

    void MakeCa(const std::string& name, const std::string& subject) const {
        // -nodes leaves the key unencrypted so no passphrase is asked; -days 2 gives a short
        // validity.
        Run("openssl req -config ca.cnf -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
            "-nodes -days 2 -keyout " +
            name + ".key -out " + name + ".crt -subj '/CN=" + subject + "'");
    }

    void MakeServer(const std::string& name, const std::string& ca,
                    const std::string& names) const {
        // The extension file carries the given subject alternative names and marks the certificate
        // as a non-CA server certificate.
        WriteWholeFile(m_folder / (name + ".ext"),
                       "subjectAltName=" + names +
                           "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        Run("openssl req -config ca.cnf -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
            "-nodes -keyout " +
            name + ".key -out " + name + ".csr -subj /CN=localhost");
        // -CAcreateserial writes the CA's serial file the first time that CA signs.
        Run("openssl x509 -req -days 2 -in " + name + ".csr -CA " + ca + ".crt -CAkey " + ca +
            ".key -CAcreateserial -out " + name + ".crt -extfile " + name + ".ext");
    }

    CTempFolder m_folder;
};
