"""The browsers' and the sound server's processes, as the tests end them."""
import subprocess


def end_process(process, grace=20):
    """Asks `process` to end (SIGTERM), waits `grace` seconds for it and kills what is left;
    once it has been reaped, its pid can no longer stand for another process."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
