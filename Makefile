# The two commands: `make test` and `make demo`. Both install what they need
# first (deps), so they work on a fresh Debian 12 machine.
#
# Three CMake build folders under build/:
#   host   native g++, portable code and its tests under ASan and UBSan
#   win32  mingw-w64 i686: the shipped Pellion.exe, Lexwiz.exe, Lexchk.dll
#   wine   mingw-w64 x86-64 build of the same sources, whose tests run under Wine

BUILD := build
JOBS ?= $(shell nproc)
GENERATOR := -G Ninja

.PHONY: all deps build test demo clean configure

all: build

deps:
	@tools/deps.sh

# Which Windows build the Windows-side tests run against: win32 where this
# machine runs 32-bit code, else wine (tools/windows_tests_build.sh; set
# WINDOWS_TESTS=win32 or wine to choose). Asked once per make run, after deps.
windows_tests = $(eval windows_tests := $$(shell tools/windows_tests_build.sh))$(windows_tests)
tests_in = $(if $(filter $(1),$(windows_tests)),ON,OFF)

$(BUILD)/host/build.ninja:
	cmake -S . -B $(BUILD)/host $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug

# The Windows builds are configured on every run: the answer above may differ
# from the one a build folder was configured with (a cheap no-op otherwise).
configure: $(BUILD)/host/build.ninja
	cmake -S . -B $(BUILD)/win32 $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/win32-toolchain.cmake -DPELLION_WINE_TESTS=$(call tests_in,win32) >/dev/null
	cmake -S . -B $(BUILD)/wine $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/wine-toolchain.cmake -DPELLION_WINE_TESTS=$(call tests_in,wine) >/dev/null

build: deps configure
	cmake --build $(BUILD)/host -j $(JOBS)
	cmake --build $(BUILD)/win32 -j $(JOBS)
	cmake --build $(BUILD)/wine -j $(JOBS)

# Every suite runs even when an earlier one fails; the exit code reports any failure.
test: build
	@status=0; \
	for dir in host win32 wine; do \
	    echo "== tests: $$dir"; \
	    ctest --test-dir $(BUILD)/$$dir --output-on-failure -j $(JOBS) || status=1; \
	done; \
	if [ "$(windows_tests)" = win32 ]; then \
	    echo "== Windows-side tests ran the shipped i686 build (build/win32) under Wine's 32-bit loader"; \
	else \
	    echo "== Windows-side tests ran the x86-64 build (build/wine): this machine runs no 32-bit code"; \
	fi; \
	exit $$status

demo: build
	@tools/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
