# The two commands of the README: `make run` and `make test`. The builds are CMakePresets.json's
# presets: default in build/, sanitizers in build-san/, fuzz in build-fuzz/.
BUILD := build
JOBS ?= $(shell nproc)
COM1 ?=

.PHONY: deps deps-build deps-package configure build run test vmtest dostest unit-san format \
        format-check fuzz soak bench package

# What a task installs: the build and make run only what they need, the tests everything.
deps:
	@scripts/install-deps test

deps-build:
	@scripts/install-deps run

deps-package:
	@scripts/install-deps package

configure: deps-build
	@cmake --preset default

build: configure
	@cmake --build --preset default -j $(JOBS)

# The Debian package, build/tavren_VERSION_ARCH.deb: `sudo apt-get install ./build/tavren_*.deb`.
package: deps-package build
	@cmake --build $(BUILD) --target package

# Without COM1: two stations joined by the line simulator, in one tmux session. A terminal
# too small for them is refused before anything is built.
run:
ifeq ($(COM1),)
	@scripts/two-stations --check-terminal
endif
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavren linesim
ifeq ($(COM1),)
	@scripts/two-stations $(BUILD)
else
	$(BUILD)/tavren --com1 $(COM1)
endif

# Every test on the normal build, then the unit tests again under AddressSanitizer and UBSan.
test: deps format-check build unit-san
	ctest --preset default -j $(JOBS)

# The program on the kernel's 8250 and ftdi_sio drivers in a QEMU guest, alone (make test runs
# it too, as the ctest vm_serial_drivers).
vmtest: deps build
	@scripts/vm/vmtest $(BUILD)

# The DOS partner, TVPART.COM, in DOSBox against the program (make test runs it too, as the
# ctest dos_partner); prints the paced efficiency with the PC beside a pty pair's.
dostest: deps build
	@partner/dos/dostest $(BUILD)

unit-san: deps
	@cmake --preset sanitizers
	@cmake --build --preset sanitizers -j $(JOBS)
	ctest --preset sanitizers -j $(JOBS)

# Every fuzz target for about a minute (FUZZ_SECONDS=N to change) under ASan and UBSan, in its
# own clang build; not part of `make test`. Fails on any finding.
fuzz: deps
	@fuzz/run-fuzzers

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	@clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# Figures, not tests: the fault soak, the ends sweep and the benchmarks print what they measured.
soak: deps build
	@bench/soak $(BUILD)
	@bench/sweep $(BUILD)

# BENCH_PAGE=FILE writes the figures as a page too.
bench: deps build
	@BENCH_PAGE="$(BENCH_PAGE)" bench/bench $(BUILD)
