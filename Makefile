# Vigilo's set-up commands: `make run` and `make test` (see README.md).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test run screenshots package bench fuzz clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds only the program, so that the first start does not wait for the tests.
# The window opens when a display is there; otherwise the run is headless.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vigilo
	$(BUILD)/ui/vigilo --demo

# A PNG of every view mode and of the welcome dialog, in $(BUILD)/screenshots.
screenshots: configure
	cmake --build $(BUILD) -j $(JOBS) --target vigilo
	scripts/screenshots $(BUILD)/ui/vigilo $(BUILD)/screenshots

# The Debian package, in build-package/: a build of its own without the tests,
# hardened with the compiler and linker flags Debian builds its packages with.
HARDENED = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: deps
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIGILO_TESTS=OFF \
	    -DCMAKE_C_FLAGS="$$($(HARDENED) CFLAGS) $$($(HARDENED) CPPFLAGS)" \
	    -DCMAKE_CXX_FLAGS="$$($(HARDENED) CXXFLAGS) $$($(HARDENED) CPPFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(HARDENED) LDFLAGS)"
	cmake --build build-package -j $(JOBS) --target package
	@ls build-package/*.deb

bench:
	scripts/install-deps --bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVIGILO_BENCH=ON -DVIGILO_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target vigilo-bench vigilo-bench-media vigilo-bench-alerts vigilo-bench-stream vigilo-bench-views vigilo-bench-backup vigilo-bench-log vigilo-bench-mqtt
	build-bench/bench/vigilo-bench
	build-bench/bench/vigilo-bench-media
	build-bench/bench/vigilo-bench-alerts
	build-bench/bench/vigilo-bench-stream
	build-bench/bench/vigilo-bench-views
	build-bench/bench/vigilo-bench-backup
	build-bench/bench/vigilo-bench-log
	build-bench/bench/vigilo-bench-mqtt

fuzz:
	scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIGILO_FUZZ=ON -DVIGILO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz-sysdata fuzz-camera-text

clean:
	rm -rf $(BUILD) build-bench build-fuzz build-package
