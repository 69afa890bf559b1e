"""The set-up's CPU check: pgvector's build runs only on x86-64-v3 CPUs, and the scripts
that install and check it stop on any other with a message naming what the CPU lacks,
where the server would otherwise die with an illegal instruction at the first index."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

# A Haswell's flags as the kernel lists them (LZCNT shows as abm).
HASWELL = ("fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat pse36 clflush mmx fxsr sse sse2 ss"
           " ht syscall nx pdpe1gb rdtscp lm constant_tsc rep_good nopl xtopology cpuid pni pclmulqdq ssse3 fma"
           " cx16 pcid sse4_1 sse4_2 x2apic movbe popcnt aes xsave avx f16c rdrand hypervisor lahf_lm abm"
           " fsgsbase bmi1 avx2 smep bmi2 erms invpcid xsaveopt arat")
V3_FLAGS = ["avx2", "fma", "f16c", "bmi1", "bmi2", "movbe", "lzcnt (abm)"]


def without(flags, *dropped):
    return " ".join(f for f in flags.split() if f not in dropped)


def cpuinfo(tmp_path, flags):
    path = tmp_path / "cpuinfo"
    text = "processor\t: 0\nmodel name\t: test CPU\n"
    if flags is not None:
        text += f"flags\t\t: {flags}\n"
    path.write_text(text + "\n")
    return path


def run(args, info, **env):
    return subprocess.run(args, cwd=ROOT, capture_output=True, text=True, timeout=120,
                          env={**os.environ, "ZORVA_CPUINFO": str(info), "PYTHON": sys.executable, **env})


def cpu_check(info):
    return run(["bash", "-c", '. scripts/lib.sh && pgvector_cpu_check who'], info)


@pytest.mark.parametrize("flags, missing", [
    (without(HASWELL, "avx2"), ["avx2"]),
    # A Sandy Bridge has AVX but none of the rest.
    (without(HASWELL, "avx2", "fma", "f16c", "bmi1", "bmi2", "movbe", "abm"), V3_FLAGS),
    # A flag's name inside another one's is not that flag.
    (without(HASWELL, "avx2", "abm") + " avx2_vnni abm2", ["avx2", "lzcnt (abm)"]),
    (None, V3_FLAGS),
], ids=["no avx2", "sandy bridge", "lookalike names", "no flags line"])
def test_names_every_flag_the_cpu_lacks(tmp_path, flags, missing):
    done = cpu_check(cpuinfo(tmp_path, flags))
    assert done.returncode != 0
    assert f"who: this CPU lacks {', '.join(missing)} (from " in done.stderr
    assert "x86-64-v3" in done.stderr


def test_an_x86_64_v3_cpu_passes(tmp_path):
    done = cpu_check(cpuinfo(tmp_path, HASWELL))
    assert (done.returncode, done.stderr) == (0, "")


def test_an_unreadable_flags_file_fails(tmp_path):
    done = cpu_check(tmp_path / "absent")
    assert done.returncode != 0
    assert "cannot read the CPU's flags" in done.stderr


# install-deps stops before it fetches pgvector, and the check that scripts/test and
# scripts/demo run before they build fails with the same message.
@pytest.mark.parametrize("script", ["install-deps", "check-pgvector"])
def test_scripts_stop_on_a_cpu_without_avx2(tmp_path, script):
    done = run([str(ROOT / "scripts" / script)], cpuinfo(tmp_path, without(HASWELL, "avx2")))
    assert done.returncode != 0
    assert f"{script}: this CPU lacks avx2 (from " in done.stderr
    assert "pgvector 0.8.6" in done.stderr
