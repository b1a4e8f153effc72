#pragma once

// FFmpeg's side of the "Microsoft Video 1" format, for checking and measuring
// Vigilo's own encoder: FFmpeg's encoder and decoder, the picture conversion
// the recorder uses, and the picture's error.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// A top-down RGB555 little-endian picture, rows packed.
struct SRgb555Picture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;
};

// A bottom-up BGR24 frame (Vigilo's frame layout) as the recorder hands it
// to the encoder.
inline SRgb555Picture ToRgb555(const uint8_t* bgrBottomUp, int width, int height) {
    av_log_set_level(AV_LOG_ERROR);
    SRgb555Picture picture{width, height, std::vector<uint16_t>(std::size_t(width) * height)};
    SwsContext* scaler =
        sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_RGB555LE,
                       SWS_BICUBIC, nullptr, nullptr, nullptr);
    const uint8_t* planes[1] = {bgrBottomUp + std::size_t(width) * 3 * (height - 1)};
    const int strides[1] = {-width * 3};
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(picture.pixels.data())};
    const int outStrides[1] = {width * 2};
    sws_scale(scaler, planes, strides, 0, height, out, outStrides);
    sws_freeContext(scaler);
    return picture;
}

// FFmpeg's encoder, every picture a key frame as the recorder asks.
inline std::vector<uint8_t> EncodeWithFfmpeg(const SRgb555Picture& picture) {
    const AVCodec* codec = avcodec_find_encoder_by_name("msvideo1");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = picture.width;
    context->height = picture.height;
    context->time_base = {1, 10};
    context->pix_fmt = AV_PIX_FMT_RGB555LE;
    context->gop_size = 1;
    context->thread_count = 1;
    std::vector<uint8_t> bytes;
    if (avcodec_open2(context, codec, nullptr) == 0) {
        AVFrame* frame = av_frame_alloc();
        frame->format = context->pix_fmt;
        frame->width = picture.width;
        frame->height = picture.height;
        av_frame_get_buffer(frame, 0);
        for (int y = 0; y < picture.height; ++y) {
            std::memcpy(frame->data[0] + y * frame->linesize[0],
                        picture.pixels.data() + std::size_t(y) * picture.width, picture.width * 2);
        }
        frame->pict_type = AV_PICTURE_TYPE_I;
        AVPacket* packet = av_packet_alloc();
        if (avcodec_send_frame(context, frame) == 0 && avcodec_send_frame(context, nullptr) == 0 &&
            avcodec_receive_packet(context, packet) == 0) {
            bytes.assign(packet->data, packet->data + packet->size);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    avcodec_free_context(&context);
    return bytes;
}

// FFmpeg's decoder: the picture, or an empty one when it refuses the bytes.
inline SRgb555Picture DecodeWithFfmpeg(const std::vector<uint8_t>& bytes, int width, int height) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MSVIDEO1);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    context->bits_per_coded_sample = 16;
    SRgb555Picture picture;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> padded(bytes);
    padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = padded.data();
    packet->size = static_cast<int>(bytes.size());
    packet->flags = AV_PKT_FLAG_KEY;
    if (avcodec_open2(context, codec, nullptr) == 0 && avcodec_send_packet(context, packet) == 0 &&
        avcodec_receive_frame(context, frame) == 0) {
        picture.width = width;
        picture.height = height;
        picture.pixels.resize(std::size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            const auto* row =
                reinterpret_cast<const uint16_t*>(frame->data[0] + y * frame->linesize[0]);
            for (int x = 0; x < width; ++x)
                picture.pixels[std::size_t(y) * width + x] = row[x] & 0x7FFF;
        }
    }
    packet->data = nullptr;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return picture;
}

// Peak signal to noise ratio in decibels over the three 5-bit channels;
// infinity for equal pictures.
inline double Rgb555Psnr(const SRgb555Picture& a, const SRgb555Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift : {10, 5, 0}) {
            const int d = ((a.pixels[i] >> shift) & 31) - ((b.pixels[i] >> shift) & 31);
            sum += d * d;
        }
    }
    if (sum == 0)
        return INFINITY;
    const double mse = sum / (3.0 * a.pixels.size());
    return 10.0 * std::log10(31.0 * 31.0 / mse);
}
