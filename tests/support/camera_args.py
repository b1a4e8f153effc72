"""The command line the test cameras share: PORT first (0 picks a free one),
then an optional Basic login and the picture's size and rate."""
import argparse


def camera_parser():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--size", default="320x240")
    parser.add_argument("--rate", type=int, default=10)
    return parser
