# Vigilo's set-up commands: `make run` and `make test` (see README.md).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test run bench fuzz clean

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
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vigilo
	$(BUILD)/app/vigilo --demo

bench:
	scripts/install-deps --bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVIGILO_BENCH=ON -DVIGILO_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target vigilo-bench vigilo-bench-media vigilo-bench-alerts vigilo-bench-stream
	build-bench/bench/vigilo-bench
	build-bench/bench/vigilo-bench-media
	build-bench/bench/vigilo-bench-alerts
	build-bench/bench/vigilo-bench-stream

fuzz:
	scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIGILO_FUZZ=ON -DVIGILO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz-sysdata

clean:
	rm -rf $(BUILD) build-bench build-fuzz
